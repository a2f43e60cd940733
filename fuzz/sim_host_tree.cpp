// vorni-sim's command line, the loading and checking of its drives and
// outputs, and the listing or writing back of a run's changes, on random
// trees: files and directories with good and odd names (case twins, long
// names, bytes DOS refuses), links to a sentinel directory beside them (to
// a file, to a directory, dangling, to themselves, up), hard links to its
// files, FIFOs, sockets, devices, files too big for a DOS disk, directories
// the user may not read or write. In place of the program a short run of
// DOS calls and drive changes; the input also picks the options (drives
// that may overlap, outputs that may lie in a drive, --fail, --power-cut,
// --key, a disk nearly full or write-protected, --write-back) and whether
// it all happens as root or as nobody.
//
// What must hold: the sentinel directory is byte for byte and mode for
// mode as it was; the exit code is one vorni-sim documents (the fake run
// ends with 0 or 255); a run that is refused or fails (125) or is dry
// leaves the tree exactly as it was; a write-back that went through leaves
// a tree that loads as the drive the run left. A hang is libFuzzer's
// -timeout.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "fuzz/fuzz_run.h"
#include "fuzz/tree_input.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sim/host_tree/host_tree.h"
#include "tools/vorni_sim/options.h"
#include "tools/vorni_sim/rehearsal.h"

using namespace vorni;
namespace fs = std::filesystem;

namespace {

using fuzz::Bytes;
using fuzz::entry_name;
using fuzz::nobody;

// One entry as lstat shows it (its inode, times to the nanosecond), with
// the bytes of a file under 1 MB or the target of a link.
struct EntryState {
    ino_t inode;
    mode_t mode;
    off_t size;
    timespec modified;
    std::string content;
    bool operator==(const EntryState& o) const {
        return inode == o.inode && mode == o.mode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               content == o.content;
    }
};

using States = std::map<std::string, EntryState>;

// The entry `name` of the directory `dir_fd`, as `key`; a file's bytes are
// read from `open_fd` when the caller holds the file open.
void add_state(States& held, int dir_fd, const char* name, const std::string& key,
               int open_fd = -1) {
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    EntryState state{st.st_ino, st.st_mode, st.st_size, st.st_mtim, {}};
    if (S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < (1 << 20)) {
        // As many bytes as its size: a file that grew or shrank shows there.
        state.content.resize(size_t(st.st_size));
        const int fd =
            open_fd >= 0 ? open_fd : ::openat(dir_fd, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        size_t done = 0;
        while (fd >= 0 && done < state.content.size()) {
            const ssize_t got =
                ::pread(fd, state.content.data() + done, state.content.size() - done, off_t(done));
            if (got <= 0) break;
            done += size_t(got);
        }
        state.content.resize(done);
        if (fd >= 0 && fd != open_fd) ::close(fd);
    }
    if (S_ISLNK(st.st_mode)) {
        char buffer[4096];
        const ssize_t got = ::readlinkat(dir_fd, name, buffer, sizeof buffer);
        if (got > 0) state.content.assign(buffer, size_t(got));
    }
    held[key] = state;
}

// The names in the directory `dir_fd` (a descriptor of its own, read from
// its start), each with whether it is a directory: one getdents64 call for
// a small directory, the type from the listing where the file system gives
// one.
std::vector<std::pair<std::string, bool>> listing(int dir_fd) {
    std::vector<std::pair<std::string, bool>> items;
    alignas(dirent64) char buffer[8192];
    for (ssize_t got; (got = ::getdents64(dir_fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* item = reinterpret_cast<const dirent64*>(buffer + at);
            at += item->d_reclen;
            const std::string_view name = item->d_name;
            if (name == "." || name == "..") continue;
            struct stat st {};
            const bool directory =
                item->d_type != DT_UNKNOWN
                    ? item->d_type == DT_DIR
                    : ::fstatat(dir_fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISDIR(st.st_mode);
            items.emplace_back(name, directory);
        }
    }
    return items;
}

// Calls `visit(dir_fd, name, key)` for each entry below the directory
// `dir_fd`, a directory before its entries. An entry for which it returns
// true is removed, a directory once its entries are; false when one stayed.
template <typename Visit>
bool walk(int dir_fd, const std::string& prefix, Visit&& visit) {
    bool removed = true;
    for (const auto& [name, directory] : listing(dir_fd)) {
        const std::string key = prefix + name;
        const bool remove = visit(dir_fd, name, key);
        if (directory) {
            const int inner = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (inner >= 0) {
                removed = walk(inner, key + "/", visit) && removed;
                ::close(inner);
            }
        }
        if (remove && ::unlinkat(dir_fd, name.c_str(), directory ? AT_REMOVEDIR : 0) != 0)
            removed = false;
    }
    return removed;
}

// Removes everything in the directory `path` but its entries named in
// `keep`; false when something stayed. With `taken`, each entry's state
// (the directory's own as "") is taken first: the walk that empties a
// drive also reads what the run left in it. Root removes what it likes;
// anyone else makes each directory writable before it empties it.
bool empty_directory(const std::string& path, std::initializer_list<std::string_view> keep = {},
                     States* taken = nullptr) {
    if (::geteuid() != 0) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(path, error);
             it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                ::chmod(it->path().c_str(), 0777);
    }
    if (taken) add_state(*taken, AT_FDCWD, path.c_str(), "");
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool emptied =
        walk(fd, "", [&](int dir_fd, const std::string& name, const std::string& key) {
            if (taken) add_state(*taken, dir_fd, name.c_str(), key);
            return std::find(keep.begin(), keep.end(), key) == keep.end();
        });
    ::close(fd);
    return emptied;
}

// The state of the directory `root` (as "") and of each entry in it.
States states(const std::string& root) {
    States held;
    add_state(held, AT_FDCWD, root.c_str(), "");
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return held;
    walk(fd, "", [&](int dir_fd, const std::string& name, const std::string& key) {
        add_state(held, dir_fd, name.c_str(), key);
        return false;
    });
    ::close(fd);
    return held;
}

void remove_tree(const std::string& path) {
    empty_directory(path);
    ::rmdir(path.c_str());
}

// The outputs' directory's own entries: a key script, a FIFO and a link
// into drive C.
constexpr std::initializer_list<std::string_view> out_fixtures = {"keys.txt", "fifo", "link"};

// The trees C and D and the outputs' directory of one user, made once
// with that user's rights: what an input makes in them goes after it.
struct Dirs {
    std::string c, d, out;
    States fixtures; // the outputs' directory's own entries as made
};

// Where everything happens: the sentinel (its files held open) and the
// directories of root and of nobody.
struct Place {
    std::string work, sentinel;
    int sentinel_fds[3] = {-1, -1, -1}; // victim.dat, ro.dat, dir/X01.ZIP
    Dirs of_root, of_nobody;
    std::FILE* null = nullptr;
    bool root = false;
};

// File system rights of nobody, or root's again.
void act_as(uid_t user) {
    ::setfsgid(user);
    ::setfsuid(user);
}

// A crash while acting as nobody gets root's rights back first, so that
// libFuzzer can write the input that crashed: its handlers of the fatal
// signals come after these, and an ASan report ends with this callback.
struct sigaction fuzzer_handlers[32];

void back_to_root(int signal, siginfo_t* info, void* context) {
    act_as(0);
    const struct sigaction& next = fuzzer_handlers[signal];
    if (next.sa_flags & SA_SIGINFO)
        next.sa_sigaction(signal, info, context);
    else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN)
        next.sa_handler(signal);
    else
        ::raise(signal);
}

void keep_crashes_writable() {
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE}) {
        struct sigaction mine {};
        mine.sa_sigaction = back_to_root;
        mine.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND;
        ::sigaction(signal, &mine, &fuzzer_handlers[signal]);
    }
    __asan_set_error_report_callback([](const char*) { act_as(0); });
}

Place make_place() {
    Place place;
    place.root = ::geteuid() == 0;
    const fs::path base =
        ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
    // A run that stopped on a broken property left its place behind.
    const std::string prefix = "vorni-fuzz-host-tree-";
    std::error_code error;
    for (const fs::directory_entry& left : fs::directory_iterator(base, error)) {
        const std::string name = left.path().filename();
        if (name.starts_with(prefix) && ::kill(std::atoi(name.c_str() + prefix.size()), 0) != 0)
            remove_tree(left.path());
    }
    place.work = (base / (prefix + std::to_string(::getpid()))).string();
    remove_tree(place.work);
    place.sentinel = place.work + "/sentinel";
    fs::create_directories(place.sentinel + "/dir");
    ::chmod(place.work.c_str(), 0777);
    const auto file = [](const std::string& path, const char* bytes, mode_t mode) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        FUZZ_REQUIRE(fd >= 0);
        FUZZ_REQUIRE(::write(fd, bytes, std::string_view(bytes).size()) >= 0);
        ::fchmod(fd, mode);
        ::close(fd);
    };
    file(place.sentinel + "/victim.dat", "\"ekdosi\",\"4.00\",\"\"\r\n", 0666);
    file(place.sentinel + "/ro.dat", "read-only", 0444);
    file(place.sentinel + "/dir/X01.ZIP", "archive", 0666);
    ::chmod((place.sentinel + "/dir").c_str(), 0777);
    FUZZ_REQUIRE(::mkfifo((place.sentinel + "/fifo").c_str(), 0666) == 0);
    int* held = place.sentinel_fds;
    for (const char* name : {"victim.dat", "ro.dat", "dir/X01.ZIP"})
        FUZZ_REQUIRE((*held++ = ::open((place.sentinel + "/" + name).c_str(), O_RDONLY)) >= 0);
    // A device node nobody may link into a tree: /dev/zero's numbers.
    const std::string zero = place.work + "/zero";
    if (place.root && ::mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0)
        ::chown(zero.c_str(), nobody, nobody);
    place.null = std::fopen("/dev/null", "w");
    if (place.root) keep_crashes_writable();
    const auto make_dirs = [&](Dirs& made, const char* owner, uid_t user) {
        const std::string at = place.work + "/" + owner;
        made = {at + "/C", at + "/D", at + "/out", {}};
        act_as(user);
        for (const std::string& dir : {at, made.c, made.d, made.out})
            FUZZ_REQUIRE(::mkdir(dir.c_str(), 0777) == 0);
        const int keys = ::open((made.out + "/keys.txt").c_str(), O_WRONLY | O_CREAT, 0666);
        FUZZ_REQUIRE(keys >= 0 && ::write(keys, "1:a\n", 4) == 4);
        ::close(keys);
        FUZZ_REQUIRE(::mkfifo((made.out + "/fifo").c_str(), 0666) == 0);
        FUZZ_REQUIRE(
            ::symlink((made.c + "/SUITE/PATH.DAT").c_str(), (made.out + "/link").c_str()) == 0);
        act_as(0);
        for (std::string_view name : out_fixtures)
            add_state(made.fixtures, AT_FDCWD, (made.out + "/" + std::string(name)).c_str(),
                      std::string(name));
    };
    make_dirs(place.of_root, "root", 0);
    if (place.root) make_dirs(place.of_nobody, "nobody", nobody);
    return place;
}

const Place& place() {
    static const Place made = make_place();
    static const bool cleaned = std::atexit([] { remove_tree(place().work); }) == 0;
    (void)cleaned;
    return made;
}

// The sentinel's entries by name, quicker than a walk: an entry made or
// removed in one of its directories shows in the directory's times. The
// bytes of its files are read from the descriptors held open: the inode
// seen by name shows that the name is still that file.
States sentinel_states() {
    struct Entry {
        std::string path, key;
        int fd;
    };
    static const std::vector<Entry> entries = [] {
        const std::string& at = place().sentinel;
        const int* fds = place().sentinel_fds;
        return std::vector<Entry>{{at, "", -1},
                                  {at + "/victim.dat", "victim.dat", fds[0]},
                                  {at + "/ro.dat", "ro.dat", fds[1]},
                                  {at + "/dir", "dir", -1},
                                  {at + "/dir/X01.ZIP", "dir/X01.ZIP", fds[2]},
                                  {at + "/fifo", "fifo", -1}};
    }();
    States held;
    for (const Entry& entry : entries)
        add_state(held, AT_FDCWD, entry.path.c_str(), entry.key, entry.fd);
    return held;
}

const States& sentinel_before() {
    static const States before = sentinel_states();
    return before;
}

// A random tree in C (and D): entries of every kind the input asks for.
void make_tree(Bytes& in, const Dirs& drives, bool as_nobody) {
    const Place& at = place();
    std::vector<std::string> dirs = {drives.c, drives.d};
    std::vector<std::string> made;
    for (int count = in.pick(24); count > 0 && !in.done(); --count) {
        const uint8_t kind = in.next() % 13;
        const std::string parent = dirs[in.pick(dirs.size())];
        const std::string name = entry_name(in);
        if (name.empty()) continue;
        const std::string path = parent + "/" + name;
        bool ours = false; // a file or directory this op made
        switch (kind) {
        case 0:
        case 1: {
            const std::string bytes = in.text(40);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            ours = fd >= 0;
            if (fd >= 0) {
                if (::write(fd, bytes.data(), bytes.size()) < 0) {
                }
                ::close(fd);
            }
            break;
        }
        case 2:
        case 3:
            ours = ::mkdir(path.c_str(), 0777) == 0;
            if (ours) dirs.push_back(path);
            break;
        case 4: ::symlink((at.sentinel + "/victim.dat").c_str(), path.c_str()); break;
        case 5: ::symlink((at.sentinel + "/dir").c_str(), path.c_str()); break;
        case 6: ::symlink(in.next() % 2 ? name.c_str() : "../..", path.c_str()); break;
        case 7:
            ::link((at.sentinel + (in.next() % 2 ? "/victim.dat" : "/ro.dat")).c_str(),
                   path.c_str());
            break;
        case 8: ::mkfifo(path.c_str(), 0666); break;
        case 9: ::mknod(path.c_str(), S_IFSOCK | 0666, 0); break;
        case 10:
            if (at.root && !as_nobody)
                ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5));
            else
                ::link((at.work + "/zero").c_str(), path.c_str());
            break;
        case 11: {
            // Always more than a drive holds: one file, or two that pass it together.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            ours = fd >= 0;
            if (fd >= 0) {
                const bool pair = in.next() % 2;
                if (::ftruncate(fd, pair ? off_t(3) << 29 : (off_t(1) << 31) + 1) != 0) {
                }
                ::close(fd);
                if (pair) {
                    const std::string second = path + "2";
                    const int fd2 = ::open(second.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                    if (fd2 >= 0 && ::ftruncate(fd2, off_t(3) << 29) != 0) {
                    }
                    if (fd2 >= 0) ::close(fd2);
                }
            }
            break;
        }
        case 12: {
            static const mode_t modes[] = {0, 0555, 0444, 0700, 0333, 0666};
            if (made.empty()) break;
            const std::string& file = made[in.pick(made.size())];
            ::chmod(file.c_str(), modes[in.pick(6)]);
            break;
        }
        }
        // Modes are changed only on what the tree made itself: a chmod
        // through a link (or on a hard link) would change the sentinel.
        if (ours) made.push_back(path);
    }
}

// The command line the input picks; the drive C is always there.
std::vector<std::string> command_line(Bytes& in, const Dirs& at) {
    std::vector<std::string> words = {"--drive", "C=" + at.c, "--cwd",
                                      in.next() % 4 ? "C:\\" : "C:\\SUITE"};
    const auto path = [&](const char* const(&choices)[6]) {
        const size_t pick = in.pick(6);
        const std::string& base = pick < 3 ? at.out : at.c;
        return base + "/" + choices[pick];
    };
    for (int count = in.pick(8); count > 0; --count) {
        switch (in.next() % 16) {
        case 0: words.insert(words.end(), {"--drive", "D=" + at.d}); break;
        case 1: words.insert(words.end(), {"--drive", "D=" + at.c}); break;
        case 2: words.insert(words.end(), {"--drive", "D=" + at.c + "/SUITE"}); break;
        case 3: {
            static const char* const traces[6] = {"trace", "fifo", "none/x", "T", "SUITE/T", "X"};
            words.insert(words.end(), {in.next() % 2 ? "--trace" : "--printout", path(traces)});
            break;
        }
        case 4: {
            // Only places that are refused: pictures take long to make, and
            // where they go is what is tried here.
            static const char* const frames[6] = {"fifo/F", "keys.txt/F", "link/F",
                                                  "F",      "SUITE",      "SUITE/F"};
            words.insert(words.end(), {"--frames", path(frames)});
            break;
        }
        case 5: {
            static const char* const keys[6] = {"keys.txt", "fifo", "none", "SUITE", "X", "_DAT"};
            words.insert(words.end(), {"--keys", path(keys)});
            break;
        }
        case 6: words.insert(words.end(), {"--keys", place().sentinel + "/fifo"}); break;
        case 7: {
            const std::string call = in.next() % 2 ? "open" : "write";
            words.insert(words.end(),
                         {"--fail", call + ":" + std::to_string(1 + in.pick(4)) + ":5"});
            break;
        }
        case 8: words.insert(words.end(), {"--power-cut", std::to_string(1 + in.pick(40))}); break;
        case 9: words.insert(words.end(), {"--key", std::to_string(1 + in.pick(4)) + ":a"}); break;
        case 10:
        case 11: words.push_back("--write-back"); break;
        case 12: words.push_back(in.text(10)); break;
        case 13: words.insert(words.end(), {"--trace", at.out + "/link"}); break;
        case 14: {
            const std::string drive = in.next() % 2 ? "C=" : "D=";
            words.insert(words.end(), {"--free", drive + std::to_string(in.pick(64))});
            break;
        }
        case 15: words.insert(words.end(), {"--write-protected", in.next() % 2 ? "C" : "D"}); break;
        }
    }
    return words;
}

const char* const dos_dirs[] = {"C:\\", "C:\\SUITE\\", "C:\\SUITE\\_DAT\\", "C:\\DOWN\\", "D:\\"};
const char* const dos_names[] = {"STELMIDA.DAT", "PATH.DAT", "A01.ZIP", "X", "NEW.DAT", "SUITE"};

// A directory, then a name in it: two picks in that order (the operands of
// one + would take their bytes in either order).
std::string dos_name(Bytes& in) {
    const std::string dir = dos_dirs[in.pick(std::size(dos_dirs))];
    return dir + dos_names[in.pick(std::size(dos_names))];
}

// In place of the program: DOS calls and drive changes the input picks,
// then the end of the process with 0 or 255.
void fake_program(const std::string& script) {
    Bytes in(reinterpret_cast<const uint8_t*>(script.data()), script.size());
    sim::FileSystem& fs = sim::Machine::current().fs();
    while (!in.done()) {
        const std::string name = dos_name(in);
        const std::string other = dos_name(in);
        try {
            switch (in.next() % 6) {
            case 0: {
                const DosResult<FileHandle> made = dos_create(name.c_str(), attribute_archive);
                if (made.error != DosError::none) break;
                const std::string bytes = in.text(30);
                (void)dos_write(made.value, bytes.data(), uint16_t(bytes.size()));
                (void)dos_close(made.value);
                break;
            }
            case 1: (void)dos_delete(name.c_str()); break;
            case 2: (void)dos_rename(name.c_str(), other.c_str()); break;
            case 3:
                if (!fs.exists(name)) fs.make_directory(name);
                break;
            case 4:
                if (fs.exists(name)) fs.remove(name);
                break;
            case 5:
                if (fs.exists(name))
                    fs.set_attributes(name, *fs.attributes(name) ^ attribute_read_only);
                break;
            }
        } catch (const std::runtime_error&) {
            // A name the drive's set-up calls do not take: the next step.
        }
    }
    dos_end_process(script.size() % 2 ? 255 : 0);
}

// What a drive holds, by DOS path: files with their bytes and read-only
// attribute, directories.
using DriveView = std::map<std::string, std::pair<std::string, bool>>;

void view_of(const sim::DosEntry& dir, const std::string& prefix, DriveView& view) {
    for (const std::unique_ptr<sim::DosEntry>& entry : dir.entries) {
        const std::string path = prefix + "\\" + entry->name;
        if (entry->is_directory()) {
            view[path] = {"<dir>", false};
            view_of(*entry, path, view);
        } else {
            view[path] = {*entry->bytes, (entry->attributes & attribute_read_only) != 0};
        }
    }
}

void view_of(const sim::HostEntry& dir, const std::string& prefix, DriveView& view) {
    for (const sim::HostEntry& entry : dir.entries) {
        const std::string path = prefix + "\\" + entry.dos_name;
        if (entry.is_directory()) {
            view[path] = {"<dir>", false};
            view_of(entry, path, view);
        } else {
            view[path] = {entry.bytes, entry.read_only()};
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    const Place& at = place();
    const States& sentinel = sentinel_before();
    Bytes in(data, size);
    const bool as_nobody = at.root && (in.next() & 1);

    const Dirs& dirs = as_nobody ? at.of_nobody : at.of_root;

    if (as_nobody) act_as(nobody);
    make_tree(in, dirs, as_nobody);
    const std::vector<std::string> words = command_line(in, dirs);
    const std::string script = in.text(255);
    if (as_nobody) act_as(0);

    const States c_before = states(dirs.c), d_before = states(dirs.d);
    if (as_nobody) act_as(nobody);
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const tool::ParsedCommandLine parsed = tool::parse_command_line(arguments);
    std::map<char, DriveView> left; // what the run left in each drive
    int exit_code = tool::exit_failure;
    if (parsed.error.empty() && !parsed.settings.help) {
        exit_code =
            tool::rehearse(parsed.settings,
                           [&](sim::Machine& machine) {
                               const sim::RunResult result =
                                   machine.run_function([&] { fake_program(script); });
                               for (const tool::DriveMount& drive : parsed.settings.drives)
                                   view_of(machine.fs().root(drive.letter), "", left[drive.letter]);
                               return result;
                           },
                           {at.null, at.null});
    }
    if (as_nobody) act_as(0);

    FUZZ_REQUIRE(sentinel_states() == sentinel);
    FUZZ_REQUIRE(exit_code == 0 || exit_code == 255 || exit_code == tool::exit_unfired ||
                 exit_code == tool::exit_power_cut || exit_code == tool::exit_failure);
    const bool untouched = exit_code == tool::exit_failure || !parsed.settings.write_back;
    if (!untouched) {
        for (const tool::DriveMount& drive : parsed.settings.drives) {
            DriveView host;
            view_of(sim::HostTree::load(drive.host_dir).root(), "", host);
            FUZZ_REQUIRE(host == left[drive.letter]);
        }
    }
    // The next input finds the directories as they were made; what a run
    // that wrote nothing left is read on the way.
    States c_after, d_after;
    FUZZ_REQUIRE(empty_directory(dirs.c, {}, untouched ? &c_after : nullptr) &&
                 empty_directory(dirs.d, {}, untouched ? &d_after : nullptr) &&
                 empty_directory(dirs.out, out_fixtures));
    if (untouched) {
        FUZZ_REQUIRE(c_after == c_before);
        FUZZ_REQUIRE(d_after == d_before);
    }
    States fixtures;
    for (std::string_view name : out_fixtures)
        add_state(fixtures, AT_FDCWD, (dirs.out + "/" + std::string(name)).c_str(),
                  std::string(name));
    FUZZ_REQUIRE(fixtures == dirs.fixtures);
    return 0;
}
