/*
 * Opens the host files and directories that a run writes to, and later writes them. A name that
 * exists is opened without being changed, then its device and inode are looked up in the drive
 * trees; a name that is absent has its directory checked first and is then created. Checks go by
 * the open descriptor, so what was checked is what gets written, even if the path changes
 * meanwhile. Opening refuses by throwing OutputRefusal, while write returns false.
 */
#include "tools/vorni_sim/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vorni::tool {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const fs::path& path, const std::string& why) {
    throw OutputRefusal(path.string() + ": " + why);
}

// Device and inode together name one file whatever path led to it, so a link or another spelling
// compares equal.
sim::HostIdentity identity_of(int fd, const fs::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) refuse(path, std::strerror(errno));
    return {st.st_dev, st.st_ino};
}

void refuse_drive_directory(int dir_fd, const fs::path& path,
                            std::span<const sim::HostTree> drives) {
    const sim::HostIdentity identity = identity_of(dir_fd, path);
    for (const sim::HostTree& drive : drives)
        if (std::optional<fs::path> in = drive.directory_at(identity))
            refuse(path, "in the drive directory " + in->string());
}

// A name that `open` found: no file of a drive; a plain file is emptied
// only when written.
sim::HostFd checked(sim::HostFd fd, const fs::path& path, std::span<const sim::HostTree> drives,
                    bool& plain_file) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) refuse(path, std::strerror(errno));
    for (const sim::HostTree& drive : drives)
        if (std::optional<fs::path> file = drive.file_at({st.st_dev, st.st_ino}))
            refuse(path, "the drive file " + file->string());
    plain_file = S_ISREG(st.st_mode);
    // Opened without waiting for a FIFO's reader; written as any file.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    // Without this, a full pipe would make write fail with EAGAIN instead of waiting for the
    // reader.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        refuse(path, std::strerror(errno));
    return fd;
}

std::string open_failure(int error) {
    if (error == EISDIR) return "a directory";
    if (error == ENXIO) return "a FIFO that nothing reads";
    if (error == ELOOP) return "a symbolic link";
    return std::strerror(error);
}

// No O_TRUNC and no O_CREAT, so opening leaves a file as it was until checked has passed it.
// O_NONBLOCK keeps a FIFO without a reader from hanging the open; it fails with ENXIO instead.
constexpr int write_flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

// A new file `name` in the directory `dir_fd`.
sim::HostFd create_in(int dir_fd, const std::string& name, const fs::path& path) {
    // O_EXCL makes this fail if the name has appeared since the first open, so a file that nothing
    // checked is never taken.
    sim::HostFd fd(
        ::openat(dir_fd, name.c_str(), write_flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
    if (!fd.is_open()) refuse(path, open_failure(errno));
    return fd;
}

} // namespace

OutputDirectory OutputDirectory::open(const fs::path& path, std::span<const sim::HostTree> drives) {
    // The nearest directory on the way that exists, then the ones missing.
    std::vector<std::string> missing;
    fs::path at = path.lexically_normal();
    // A trailing slash leaves an empty last name: "out/" becomes "out".
    if (!at.has_filename() && at.has_parent_path()) at = at.parent_path();
    sim::HostFd fd;
    // Each ENOENT moves one name to `missing`. For "a/b/c" with only "a" there, it ends holding
    // "c", "b", and is walked backwards to make b, then c. A relative path can shrink to nothing,
    // which opens ".".
    while (true) {
        fd = sim::HostFd(::open(at.empty() ? "." : at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.is_open()) break;
        if (errno != ENOENT || !at.has_filename()) refuse(path, std::strerror(errno));
        missing.push_back(at.filename());
        at = at.parent_path();
    }
    refuse_drive_directory(fd.get(), at.empty() ? fs::path(".") : at, drives);
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        // EEXIST is accepted because another process may have made the directory meanwhile; the
        // open below still demands a real directory, not a link.
        if (::mkdirat(fd.get(), name->c_str(), 0777) != 0 && errno != EEXIST)
            refuse(path, std::strerror(errno));
        fd = sim::HostFd(
            ::openat(fd.get(), name->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.is_open()) refuse(path, std::strerror(errno));
    }
    OutputDirectory dir;
    dir.fd_ = std::move(fd);
    dir.path_ = path;
    return dir;
}

OutputFile OutputFile::open(const fs::path& path, std::span<const sim::HostTree> drives) {
    OutputFile file;
    file.path_ = path;
    sim::HostFd fd(::open(path.c_str(), write_flags));
    if (fd.is_open()) {
        file.fd_ = checked(std::move(fd), path, drives, file.plain_file_);
        return file;
    }
    if (errno != ENOENT) refuse(path, open_failure(errno));
    struct stat st {};
    // The open followed the link and found no target, but the name itself is there, so creating it
    // would fail.
    if (::lstat(path.c_str(), &st) == 0) refuse(path, "a symbolic link to nothing");
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    sim::HostFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.is_open()) refuse(parent, std::strerror(errno));
    refuse_drive_directory(dir.get(), parent, drives);
    file.fd_ = create_in(dir.get(), path.filename(), path);
    file.plain_file_ = true;
    return file;
}

// The directory is not checked against the drives again, since OutputDirectory::open has done
// that.
OutputFile OutputFile::open_in(const OutputDirectory& dir, const std::string& name,
                               std::span<const sim::HostTree> drives) {
    OutputFile file;
    file.path_ = dir.path() / name;
    sim::HostFd fd(::openat(dir.fd(), name.c_str(), write_flags | O_NOFOLLOW));
    if (fd.is_open()) {
        file.fd_ = checked(std::move(fd), file.path_, drives, file.plain_file_);
        return file;
    }
    if (errno != ENOENT) refuse(file.path_, open_failure(errno));
    file.fd_ = create_in(dir.fd(), name, file.path_);
    file.plain_file_ = true;
    return file;
}

// A short write goes round again with the rest: 4 of 10 bytes taken leaves 6.
bool OutputFile::write(std::string_view bytes) {
    if (plain_file_ && ::ftruncate(fd_.get(), 0) != 0) return false;
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd_.get(), bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        bytes.remove_prefix(size_t(wrote));
    }
    return true;
}

} // namespace vorni::tool
