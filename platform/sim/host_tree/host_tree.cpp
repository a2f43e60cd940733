#include "platform/sim/host_tree/host_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/sim/host_tree/host_calls.h"
#include "platform/sim/host_tree/host_fd.h"

namespace vorni::sim {

namespace fs = std::filesystem;

bool HostStat::operator==(const HostStat& other) const {
    return identity == other.identity && mode == other.mode && owner == other.owner &&
           group == other.group && size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
}

void append_name(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
}

namespace {

HostStat host_stat(const struct stat& st) {
    return HostStat{
        {st.st_dev, st.st_ino}, st.st_mode, st.st_uid, st.st_gid, st.st_size, st.st_mtim};
}

std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The DOS name of a host name that already is one, in any case.
std::optional<std::string> dos_name_of(const std::string& host_name) {
    std::optional<std::string> component = dos_component(host_name);
    if (!component || *component != upper_case(host_name) ||
        component->find_first_of("*?") != std::string::npos)
        return std::nullopt;
    return component;
}

const char* kind_refused(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "neither a file nor a directory";
}

// The names in a directory, sorted, into `names`; no more than `limit` of
// them, so that a directory of millions of entries is not read whole to be
// refused. The listing is read on the directory's descriptor itself (whose
// offset no other call here uses): no copy of it, no stream.
void list_names(HostCalls& calls, int dir_fd, size_t limit, std::vector<std::string>& names) {
    constexpr size_t shortest_dirent = 24; // a record of a name of up to four bytes
    names.clear();
    alignas(dirent64) char buffer[8192];
    while (names.size() < limit) {
        const ssize_t got = calls.getdents64(dir_fd, buffer, sizeof buffer);
        if (got < 0) throw std::system_error(errno, std::generic_category());
        if (got == 0) break;
        names.reserve(names.size() + size_t(got) / shortest_dirent);
        for (ssize_t at = 0; at < got && names.size() < limit;) {
            const auto* item = reinterpret_cast<const dirent64*>(buffer + at);
            at += item->d_reclen;
            const std::string_view name = item->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
}

} // namespace

// Walks a tree twice, depth first: once to see every entry, refusing what a
// drive cannot hold before any file is read, then to read the files. Each
// entry is opened relative to its directory's descriptor with O_NOFOLLOW
// once fstatat has shown it to be a plain file or directory, and checked
// on the descriptor to be what the first walk saw. The host path of the
// entry at hand is kept in one buffer, for the refusals.
class TreeLoader {
  public:
    TreeLoader(HostTree& tree, HostCalls& calls)
        : tree_(tree), calls_(calls), path_(tree.dir_.native()) {}

    void load_root() {
        HostFd fd(
            calls_.openat(AT_FDCWD, tree_.dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0),
            calls_);
        struct stat st {};
        if (!fd.is_open() || calls_.fstatat(fd.get(), "", &st, AT_EMPTY_PATH) != 0)
            refuse(std::strerror(errno));
        tree_.root_.stat = host_stat(st);
        tree_.directories_.insert(tree_.root_.stat.identity);
        scan_directory(fd.get(), tree_.root_, 0);
        std::sort(tree_.files_.begin(), tree_.files_.end());
        read_directory(fd.get(), tree_.root_);
    }

  private:
    // The entry `name` of the directory at hand while it is looked at.
    class Named {
      public:
        Named(std::string& path, const std::string& name) : path_(path), length_(path.size()) {
            append_name(path, name);
        }
        ~Named() { path_.resize(length_); }

      private:
        std::string& path_;
        size_t length_;
    };

    [[noreturn]] void refuse(const std::string& why) const {
        throw HostTreeRefusal(path_ + ": " + why);
    }

    void scan_directory(int dir_fd, HostEntry& directory, unsigned depth) {
        if (names_.size() <= depth) names_.resize(depth + 1);
        std::vector<std::string>& names = names_[depth];
        try {
            list_names(calls_, dir_fd, HostTree::max_entries - entries_ + 1, names);
        } catch (const std::system_error& error) {
            refuse(std::string("cannot list it: ") + std::strerror(error.code().value()));
        }
        // Every entry goes in before what it holds is scanned, at a place
        // that stays: the tree so far can be searched for a path.
        directory.entries.reserve(names.size());
        for (const std::string& name : names) {
            const Named item(path_, name);
            std::optional<std::string> dos_name = dos_name_of(name);
            if (!dos_name) refuse("not an 8.3 DOS name");
            if (++entries_ > HostTree::max_entries)
                refuse("more than " + std::to_string(HostTree::max_entries) +
                       " entries on one drive");
            struct stat st {};
            if (calls_.fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                refuse(std::strerror(errno));
            HostEntry& entry = directory.entries.emplace_back();
            entry.host_name = name;
            entry.dos_name = std::move(*dos_name);
            entry.stat = host_stat(st);
            if (S_ISDIR(st.st_mode)) {
                if (depth + 1 > HostTree::max_depth)
                    refuse("more than " + std::to_string(HostTree::max_depth) +
                           " directories deep");
                HostFd fd = open_checked(dir_fd, entry, O_DIRECTORY);
                if (!tree_.directories_.insert(entry.stat.identity).second) {
                    directory.entries.pop_back();
                    refuse("the same directory as " +
                           tree_.path_of(HostIdentity{st.st_dev, st.st_ino}, true).string());
                }
                scan_directory(fd.get(), entry, depth + 1);
            } else if (S_ISREG(st.st_mode)) {
                if (uint64_t(st.st_size) > HostTree::max_drive_bytes - bytes_)
                    refuse("the drive's files pass 2 GB, more than a DOS disk holds");
                bytes_ += uint64_t(st.st_size);
                tree_.files_.push_back(entry.stat.identity);
            } else {
                refuse(std::string(kind_refused(st.st_mode)) +
                       "; a drive takes plain files and directories only");
            }
        }
        // By DOS name, case twins in the host's order: the later of two is
        // refused, naming the earlier.
        std::sort(directory.entries.begin(), directory.entries.end(),
                  [](const HostEntry& a, const HostEntry& b) {
                      return a.dos_name != b.dos_name ? a.dos_name < b.dos_name
                                                      : a.host_name < b.host_name;
                  });
        const auto twin = std::adjacent_find(
            directory.entries.begin(), directory.entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.dos_name == b.dos_name; });
        if (twin != directory.entries.end()) {
            std::string earlier = path_;
            append_name(earlier, twin->host_name);
            const Named item(path_, (twin + 1)->host_name);
            refuse("the same DOS name as " + earlier + ", " + twin->dos_name);
        }
    }

    void read_directory(int dir_fd, HostEntry& directory) {
        for (HostEntry& entry : directory.entries) {
            const Named item(path_, entry.host_name);
            if (entry.is_directory()) {
                HostFd fd = open_checked(dir_fd, entry, O_DIRECTORY);
                read_directory(fd.get(), entry);
            } else {
                HostFd fd = open_checked(dir_fd, entry, O_NONBLOCK | O_NOCTTY);
                entry.bytes = read_exactly(fd.get(), size_t(entry.stat.size));
            }
        }
    }

    // Opens the entry the first walk saw, never through a link, and makes
    // sure it is still that object (a file: unchanged too).
    HostFd open_checked(int dir_fd, const HostEntry& entry, int flags) {
        HostFd fd(calls_.openat(dir_fd, entry.host_name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags, 0),
                  calls_);
        struct stat now {};
        if (!fd.is_open() || calls_.fstatat(fd.get(), "", &now, AT_EMPTY_PATH) != 0)
            refuse(std::strerror(errno));
        const HostStat seen = host_stat(now);
        if (entry.is_directory() ? seen.identity != entry.stat.identity : !(seen == entry.stat))
            refuse("changed while it was read");
        return fd;
    }

    // The file's `size` bytes, and no more: a file that grows or shrinks
    // while it is read is refused.
    std::string read_exactly(int fd, size_t size) {
        std::string bytes(size, '\0');
        size_t done = 0;
        while (done < size) {
            const ssize_t got = calls_.read(fd, bytes.data() + done, size - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) refuse(std::strerror(errno));
            if (got == 0) refuse("changed while it was read");
            done += size_t(got);
        }
        char more = 0;
        if (calls_.read(fd, &more, 1) != 0) refuse("changed while it was read");
        return bytes;
    }

    HostTree& tree_;
    HostCalls& calls_;
    std::string path_; // the entry at hand
    // The names of the directory scanned at each depth: one list a depth,
    // used again by the next directory there.
    std::vector<std::vector<std::string>> names_;
    uint64_t bytes_ = 0;
    size_t entries_ = 0;
};

HostTree HostTree::load(const fs::path& dir, HostCalls& calls) {
    HostTree tree;
    tree.dir_ = dir;
    TreeLoader(tree, calls).load_root();
    return tree;
}

namespace {

// Appends to `path` the host path below `dir` of the first entry that is
// `identity` and of the kind asked for; false when there is none.
bool find_path(const HostEntry& dir, HostIdentity identity, bool directory, fs::path& path) {
    for (const HostEntry& entry : dir.entries) {
        path /= entry.host_name;
        if (entry.stat.identity == identity && entry.is_directory() == directory) return true;
        if (entry.is_directory() && find_path(entry, identity, directory, path)) return true;
        path = path.parent_path();
    }
    return false;
}

} // namespace

fs::path HostTree::path_of(HostIdentity identity, bool directory) const {
    fs::path path = dir_;
    if (!(directory && root_.stat.identity == identity))
        find_path(root_, identity, directory, path);
    return path;
}

std::optional<fs::path> HostTree::directory_at(HostIdentity identity) const {
    if (!directories_.contains(identity)) return std::nullopt;
    return path_of(identity, true);
}

std::optional<fs::path> HostTree::file_at(HostIdentity identity) const {
    if (!std::binary_search(files_.begin(), files_.end(), identity)) return std::nullopt;
    return path_of(identity, false);
}

namespace {

void install_entries(const HostEntry& from, DosEntry& to) {
    for (const HostEntry& entry : from.entries) {
        auto made = std::make_unique<DosEntry>();
        made->name = entry.dos_name;
        if (entry.is_directory()) {
            made->attributes = attribute_directory;
            install_entries(entry, *made);
        } else {
            *made->bytes = entry.bytes;
            if (entry.read_only()) made->attributes |= attribute_read_only;
        }
        made->slot = uint16_t(to.entries.size());
        to.entries.push_back(std::move(made));
    }
}

} // namespace

void HostTree::install(FileSystem& fs, char letter) const {
    fs.add_drive(letter);
    DosEntry& root = fs.root(letter);
    root.entries.clear();
    install_entries(root_, root);
}

} // namespace vorni::sim
