// The loading of drives, a run's changes and their write-back on random
// trees, as the trees' fuzzer (sim_host_tree.cpp) tries them, on the
// in-memory host (platform/sim/host_tree/memory_host.h, which
// tests/unit/memory_host.cpp holds to the kernel's answers) instead of the
// kernel: files and directories with good and odd names, links to a
// sentinel directory beside them, hard links to its files, FIFOs, sockets,
// devices, files too big for a DOS disk, modes the user may not read or
// write, as root or as nobody. Then the drive changes a run might make,
// and the input picks a write-back or not, a host call that fails, and a
// change the host makes to the tree between the load and the write-back.
// No simulated PC: the unit needs only its drive.
//
// What must hold: the sentinel is as it was, every entry of it; a tree
// that is refused, or not written back, or whose write-back fails, is
// exactly as it was (after the host's own change), times included, unless
// the write-back says what it left behind; a write-back that went through
// leaves trees that load as the drives the run left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "fuzz/tree_input.h"
#include "platform/sim/hardware/file_system.h"
#include "platform/sim/host_tree/host_tree.h"
#include "platform/sim/host_tree/memory_host.h"
#include "platform/sim/host_tree/tree_changes.h"
#include "platform/sim/host_tree/write_back.h"

using namespace vorni;

namespace {

using fuzz::Bytes;
using fuzz::entry_name;
using fuzz::nobody;

// Every entry below `path` (and `path` itself as ""), never through a
// link, as root sees it, in one string: its path, all of lstat but the
// access and change times (a rename that is taken back moves the change
// time on) and the link count (a tree's hard link to a sentinel file goes
// when the run changes the file), a file's bytes, a link's target; where
// each directory's modification time is, to compare without them.
struct States {
    std::string bytes;
    std::vector<size_t> directory_times;
    bool operator==(const States& other) const { return bytes == other.bytes; }
    States without_directory_times() const {
        States without = *this;
        for (size_t at : directory_times) std::fill_n(without.bytes.begin() + at, 16, '\0');
        return without;
    }
};

// Calls `visit(name)` for each entry of the directory `dir_fd`, read from
// its start.
template <typename Visit>
void for_each_name(sim::MemoryHost& host, int dir_fd, Visit&& visit) {
    alignas(dirent64) char buffer[8192];
    for (ssize_t got; (got = host.getdents64(dir_fd, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* item = reinterpret_cast<const dirent64*>(buffer + at);
            at += item->d_reclen;
            const std::string_view name = item->d_name;
            if (name != "." && name != "..") visit(item->d_name);
        }
}

template <typename T>
void append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void add_state(sim::MemoryHost& host, int dir_fd, const char* name, std::string& key, States& out) {
    struct stat st {};
    if (host.fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    out.bytes += key;
    out.bytes += '\0';
    for (const auto field : {uint64_t(st.st_ino), uint64_t(st.st_mode), uint64_t(st.st_uid),
                             uint64_t(st.st_gid), uint64_t(st.st_size)})
        append(out.bytes, field);
    if (S_ISDIR(st.st_mode)) out.directory_times.push_back(out.bytes.size());
    append(out.bytes, uint64_t(st.st_mtim.tv_sec));
    append(out.bytes, uint64_t(st.st_mtim.tv_nsec));
    char bytes[4096];
    ssize_t got = 0;
    if (S_ISLNK(st.st_mode)) {
        got = host.readlinkat(dir_fd, name, bytes, sizeof bytes);
    } else if (S_ISREG(st.st_mode) && st.st_size < 4096) {
        const int fd = host.openat(dir_fd, name, O_RDONLY | O_NOFOLLOW, 0);
        got = host.read(fd, bytes, sizeof bytes);
        host.close(fd);
    } else if (S_ISDIR(st.st_mode)) {
        const int fd = host.openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
        const size_t length = key.size();
        for_each_name(host, fd, [&](const char* inner) {
            key.resize(length);
            key.append("/").append(inner);
            add_state(host, fd, inner, key, out);
        });
        key.resize(length);
        host.close(fd);
    }
    append(out.bytes, got);
    if (got > 0) out.bytes.append(bytes, size_t(got));
}

// Takes the states below `path` into `out`, whose buffers are kept from
// one input to the next.
void take_states(sim::MemoryHost& host, const char* path, States& out) {
    host.act_as(0, 0);
    out.bytes.clear();
    out.directory_times.clear();
    static std::string key;
    key.clear();
    add_state(host, AT_FDCWD, path, key, out);
}

// Removes the entry `path` and all it holds, as root.
void remove_all(sim::MemoryHost& host, const std::string& path) {
    host.act_as(0, 0);
    struct stat st {};
    if (host.fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        const int fd = host.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY, 0);
        std::vector<std::string> inside;
        for_each_name(host, fd, [&](const char* inner) { inside.push_back(path + "/" + inner); });
        host.close(fd);
        for (const std::string& inner : inside) remove_all(host, inner);
    }
    host.unlinkat(AT_FDCWD, path.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
}

// The host as every input finds it: a sentinel directory, the device node
// nobody may link into a tree, and the drives' directories of root and of
// nobody in /w, made once. Their names are short: most paths in a tree fit
// a string's own buffer.
struct Place {
    std::string c, d;
};

const Place of_root{"/w/r/C", "/w/r/D"}, of_nobody{"/w/n/C", "/w/n/D"};

sim::MemoryHost make_place() {
    sim::MemoryHost host;
    const auto file = [&](const char* path, const char* bytes, mode_t mode) {
        const int fd = host.openat(AT_FDCWD, path, O_WRONLY | O_CREAT | O_EXCL, 0600);
        host.write(fd, bytes, std::string_view(bytes).size());
        host.fchmod(fd, mode);
        host.close(fd);
    };
    host.mkdirat(AT_FDCWD, "/sentinel", 0777);
    host.mkdirat(AT_FDCWD, "/sentinel/dir", 0777);
    file("/sentinel/victim.dat", "\"ekdosi\",\"4.00\",\"\"\r\n", 0666);
    file("/sentinel/ro.dat", "read-only", 0444);
    file("/sentinel/dir/X01.ZIP", "archive", 0666);
    host.mknodat(AT_FDCWD, "/sentinel/fifo", S_IFIFO | 0666, 0);
    host.mknodat(AT_FDCWD, "/zero", S_IFCHR | 0666, makedev(1, 5));
    const int zero = host.openat(AT_FDCWD, "/zero", O_RDONLY | O_NONBLOCK, 0);
    host.fchown(zero, nobody, nobody);
    host.close(zero);
    host.mkdirat(AT_FDCWD, "/w", 0777);
    host.fchmodat(AT_FDCWD, "/w", 0777, 0);
    for (const auto& [user, at] : {std::pair{uid_t(0), "/w/r"}, {nobody, "/w/n"}}) {
        host.act_as(user, user, {0});
        for (const std::string& dir :
             {std::string(at), at + std::string("/C"), at + std::string("/D")})
            host.mkdirat(AT_FDCWD, dir.c_str(), 0777);
    }
    host.act_as(0, 0);
    return host;
}

// A random tree in C (and D): entries of every kind the input asks for.
void make_tree(Bytes& in, sim::MemoryHost& host, const Place& at, bool as_nobody,
               std::vector<std::string>& made) {
    const int steps = int(in.pick(24));
    std::vector<std::string> dirs = {at.c, at.d};
    dirs.reserve(2 + size_t(steps));
    made.reserve(size_t(steps));
    std::string path;
    for (int count = steps; count > 0 && !in.done(); --count) {
        const uint8_t kind = in.next() % 13;
        const std::string& parent = dirs[in.pick(dirs.size())];
        const std::string name = entry_name(in);
        if (name.empty()) continue;
        path.assign(parent).append("/").append(name);
        bool ours = false; // a file or directory this step made
        switch (kind) {
        case 0:
        case 1: {
            const std::string bytes = in.text(40);
            const int fd = host.openat(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            ours = fd >= 0;
            if (ours) {
                host.write(fd, bytes.data(), bytes.size());
                host.close(fd);
            }
            break;
        }
        case 2:
        case 3:
            ours = host.mkdirat(AT_FDCWD, path.c_str(), 0777) == 0;
            if (ours) dirs.push_back(path);
            break;
        case 4: host.symlinkat("/sentinel/victim.dat", AT_FDCWD, path.c_str()); break;
        case 5: host.symlinkat("/sentinel/dir", AT_FDCWD, path.c_str()); break;
        case 6:
            host.symlinkat(in.next() % 2 ? name.c_str() : "../..", AT_FDCWD, path.c_str());
            break;
        case 7:
            host.linkat(AT_FDCWD, in.next() % 2 ? "/sentinel/victim.dat" : "/sentinel/ro.dat",
                        AT_FDCWD, path.c_str(), 0);
            break;
        case 8: host.mknodat(AT_FDCWD, path.c_str(), S_IFIFO | 0666, 0); break;
        case 9: host.mknodat(AT_FDCWD, path.c_str(), S_IFSOCK | 0666, 0); break;
        case 10:
            if (!as_nobody)
                host.mknodat(AT_FDCWD, path.c_str(), S_IFCHR | 0666, makedev(1, 5));
            else
                host.linkat(AT_FDCWD, "/zero", AT_FDCWD, path.c_str(), 0);
            break;
        case 11: {
            // Always more than a drive holds: one file, or two that pass it together.
            const bool pair = in.next() % 2;
            for (const std::string& big : {path, path + "2"}) {
                const int fd =
                    host.openat(AT_FDCWD, big.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                if (fd < 0) break;
                ours = ours || big == path;
                host.ftruncate(fd, pair ? off_t(3) << 29 : (off_t(1) << 31) + 1);
                host.close(fd);
                if (!pair) break;
            }
            break;
        }
        case 12: {
            static const mode_t modes[] = {0, 0555, 0444, 0700, 0333, 0666};
            if (!made.empty()) {
                const std::string& target = made[in.pick(made.size())];
                host.fchmodat(AT_FDCWD, target.c_str(), modes[in.pick(6)], 0);
            }
            break;
        }
        }
        if (ours) made.push_back(path);
    }
}

const char* const dos_dirs[] = {"C:\\", "C:\\SUITE\\", "C:\\SUITE\\_DAT\\", "C:\\DOWN\\", "D:\\"};
const char* const dos_names[] = {"STELMIDA.DAT", "PATH.DAT", "A01.ZIP", "X", "NEW.DAT", "SUITE"};

// The changes a run might make to its drives.
void change_drives(Bytes& in, sim::FileSystem& fs) {
    for (int count = int(in.pick(16)); count > 0 && !in.done(); --count) {
        const char* const dir = dos_dirs[in.pick(std::size(dos_dirs))];
        const std::string name = dir + std::string(dos_names[in.pick(std::size(dos_names))]);
        try {
            switch (in.next() % 5) {
            case 0:
            case 1: fs.write_file(name, in.text(30)); break;
            case 2:
                if (!fs.exists(name)) fs.make_directory(name);
                break;
            case 3:
                if (fs.exists(name)) fs.remove(name);
                break;
            case 4:
                if (fs.exists(name))
                    fs.set_attributes(name, *fs.attributes(name) ^ attribute_read_only);
                break;
            }
        } catch (const std::runtime_error&) {
            // A change the drive does not take (a directory that is not
            // empty, a file in the way): the next.
        }
    }
}

// A change the host makes to a tree between the load and the write-back.
void meddle(Bytes& in, sim::MemoryHost& host, const std::vector<std::string>& made) {
    if (made.empty()) return;
    const std::string path = made[in.pick(made.size())];
    switch (in.next() % 5) {
    case 0: {
        const int fd = host.openat(AT_FDCWD, path.c_str(), O_WRONLY | O_NONBLOCK, 0);
        if (fd >= 0) host.write(fd, "meddled", 7);
        host.close(fd);
        break;
    }
    case 1: {
        const std::string beside = path + "/NEW.DAT";
        const int fd = host.openat(AT_FDCWD, beside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        host.close(fd);
        break;
    }
    case 2:
        host.unlinkat(AT_FDCWD, path.c_str(), 0);
        host.symlinkat("/sentinel/victim.dat", AT_FDCWD, path.c_str());
        break;
    case 3: host.fchmodat(AT_FDCWD, path.c_str(), 0444, 0); break;
    case 4: // a directory moved aside, a link to the sentinel's in its place
        if (host.renameat(AT_FDCWD, path.c_str(), AT_FDCWD, (path + "~").c_str()) == 0)
            host.symlinkat("/sentinel/dir", AT_FDCWD, path.c_str());
        break;
    }
}

// The entry `name` of a loaded directory (null: none, or no directory).
const sim::HostEntry* entry_named(const sim::HostEntry* dir, const std::string& name) {
    if (!dir) return nullptr;
    for (const sim::HostEntry& entry : dir->entries)
        if (entry.dos_name == name) return &entry;
    return nullptr;
}

// A directory written back (`dir`, as loaded again) against the same
// directory as the run left it on its drive (`left`) and as it was loaded
// before the run (`old`; null when new): the same entries, a file's bytes
// and read-only attribute, and its mode and owner as the write-back's rule
// gives: a file that was there keeps its permission bits, owner and group,
// less the write bits when the run made it read-only, with the owner's
// write bit when it made it writable; a new file is the user's, with what
// the umask (022) leaves of 0666, less the write bits when read-only.
void check_written(const sim::HostEntry& dir, const sim::DosEntry& left, const sim::HostEntry* old,
                   uid_t user) {
    FUZZ_REQUIRE(dir.entries.size() == left.entries.size());
    for (const sim::HostEntry& entry : dir.entries) {
        const sim::DosEntry* in_drive = nullptr;
        for (const std::unique_ptr<sim::DosEntry>& candidate : left.entries)
            if (candidate->name == entry.dos_name) in_drive = candidate.get();
        FUZZ_REQUIRE(in_drive && in_drive->is_directory() == entry.is_directory());
        const sim::HostEntry* was = entry_named(old, entry.dos_name);
        if (was && was->is_directory() != entry.is_directory()) was = nullptr;
        if (entry.is_directory()) {
            check_written(entry, *in_drive, was, user);
            continue;
        }
        const bool read_only = (in_drive->attributes & attribute_read_only) != 0;
        FUZZ_REQUIRE(*in_drive->bytes == entry.bytes && entry.read_only() == read_only);
        mode_t mode = 0644;
        uid_t owner = user;
        gid_t group = user;
        if (was) {
            mode = was->stat.mode & 07777;
            if (read_only && !was->read_only()) mode &= ~mode_t(0222);
            if (!read_only && was->read_only()) mode |= S_IWUSR;
            owner = was->stat.owner;
            group = was->stat.group;
        } else if (read_only) {
            mode &= ~mode_t(0222);
        }
        FUZZ_REQUIRE((entry.stat.mode & 07777) == mode);
        FUZZ_REQUIRE(entry.stat.owner == owner && entry.stat.group == group);
    }
}

// The errors a host call can meet whatever the tree holds (not ENOENT or
// EEXIST, which say what it holds).
const int failures[] = {EIO, ENOSPC, EACCES, EPERM, EROFS, EDQUOT};

void fail_a_call(Bytes& in, sim::MemoryHost& host) {
    const unsigned nth = 1 + in.next();
    host.fail_call(nth, failures[in.pick(std::size(failures))]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    Bytes in(data, size);
    const uint8_t choices = in.next();
    const bool as_nobody = choices & 1, write_back = choices & 2, with_d = choices & 4,
               meddling = choices & 8, failing = choices & 16, failing_load = choices & 32;

    // Each input works on a copy of the place and puts it back as it was at
    // its end: the next input reuses its buffers, and what an input
    // allocates it frees (libFuzzer runs an input again and looks for a
    // leak when it does not).
    static const sim::MemoryHost place = make_place();
    static sim::MemoryHost host = place;
    static const States sentinel = [] {
        States made;
        take_states(host, "/sentinel", made);
        return made;
    }();
    static States trees_before, now;
    const Place& at = as_nobody ? of_nobody : of_root;
    if (as_nobody) host.act_as(nobody, nobody, {0});
    std::vector<std::string> made;
    make_tree(in, host, at, as_nobody, made);
    take_states(host, "/w", trees_before);
    if (as_nobody) host.act_as(nobody, nobody, {0});

    const std::pair<char, const std::string*> both[] = {{'C', &at.c}, {'D', &at.d}};
    const std::span drives(both, with_d ? 2 : 1);
    if (failing && failing_load) fail_a_call(in, host);
    std::vector<sim::HostTree> trees;
    trees.reserve(drives.size());
    try {
        for (const auto& [letter, dir] : drives) trees.push_back(sim::HostTree::load(*dir, host));
    } catch (const sim::HostTreeRefusal&) {
        trees.clear();
    }
    host.fail_call(0, 0);
    std::optional<sim::WriteBackResult> written;
    sim::FileSystem fs; // the drives as the run leaves them
    if (trees.size() == drives.size()) {
        for (size_t i = 0; i < trees.size(); ++i) trees[i].install(fs, drives[i].first);
        change_drives(in, fs);
        std::vector<sim::DriveChanges> changes;
        changes.reserve(drives.size());
        for (size_t i = 0; i < trees.size(); ++i) {
            const char letter = drives[i].first;
            changes.push_back({letter, &trees[i], sim::tree_changes(trees[i], fs.root(letter))});
        }
        if (meddling) {
            meddle(in, host, made);
            take_states(host, "/w", trees_before);
        }
        if (write_back) {
            if (as_nobody) host.act_as(nobody, nobody, {0});
            if (failing && !failing_load) fail_a_call(in, host);
            written = sim::write_back(changes, host);
            host.fail_call(0, 0);
        }
    }
    take_states(host, "/sentinel", now);
    FUZZ_REQUIRE(now == sentinel);
    if (!written || (!written->failure.empty() && written->left_behind.empty())) {
        // The write-back says when it could not put back a directory's times.
        const bool times_kept =
            !written || written->failure.find("cannot put back its times") == std::string::npos;
        take_states(host, "/w", now);
        if (times_kept)
            FUZZ_REQUIRE(now == trees_before);
        else
            FUZZ_REQUIRE(now.without_directory_times() == trees_before.without_directory_times());
    }
    if (written && written->failure.empty() && !meddling) {
        // What the write-back says it could not delete is the old entries.
        for (const std::filesystem::path& path : written->left_behind) remove_all(host, path);
        for (size_t i = 0; i < drives.size(); ++i) {
            std::optional<sim::HostTree> reloaded;
            try {
                reloaded = sim::HostTree::load(*drives[i].second, host);
            } catch (const sim::HostTreeRefusal& refusal) {
                std::fprintf(stderr, "%s\n", refusal.what());
                FUZZ_REQUIRE(!"a tree written back loads");
            }
            check_written(reloaded->root(), fs.root(drives[i].first), &trees[i].root(),
                          as_nobody ? nobody : 0);
        }
    }
    host = place;
    return 0;
}
