// The in-memory host against the kernel: the same generated trees and
// call sequences on a directory in /dev/shm (tmpfs) and on the stand-in,
// as root and as nobody; every answer (the result, errno, what a stat, a
// read or a listing gave) and the tree afterwards must be the same. The
// sequences mix the calls that build a tree (files, directories, links of
// both kinds, FIFOs, sockets, devices, modes, times) with the host calls
// themselves and with whole loads and write-backs of a drive.
#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/sim/hardware/file_system.h"
#include "platform/sim/host_tree/host_tree.h"
#include "platform/sim/host_tree/memory_host.h"
#include "platform/sim/host_tree/tree_changes.h"
#include "platform/sim/host_tree/write_back.h"

namespace {

using namespace vorni;
namespace fs = std::filesystem;

// The number serves as user and as group, both for acting as somebody else and for the fchown
// steps.
constexpr uid_t nobody = 65534;

// The kernel, with the building calls the stand-in has too.
class KernelHost : public sim::HostCalls {
  public:
    void act_as(uid_t user, gid_t group, const std::vector<gid_t>&) {
        ::setfsgid(group);
        ::setfsuid(user);
    }
    // This and the calls below hand back the kernel's result untouched. On failure that leaves
    // errno set, which Answers::result reads.
    int symlinkat(const char* target, int dir_fd, const char* name) {
        return ::symlinkat(target, dir_fd, name);
    }
    int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
        return ::linkat(from_dir, from, to_dir, to, flags);
    }
    int mknodat(int dir_fd, const char* name, mode_t mode, dev_t device) {
        return ::mknodat(dir_fd, name, mode, device);
    }
    int fchmodat(int dir_fd, const char* name, mode_t mode, int flags) {
        return ::fchmodat(dir_fd, name, mode, flags);
    }
    int utimensat(int dir_fd, const char* name, const timespec times[2], int flags) {
        return ::utimensat(dir_fd, name, times, flags);
    }
    int ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
    // The kernel writes no closing zero, so a caller must use the returned length, as take_tree
    // does.
    ssize_t readlinkat(int dir_fd, const char* name, char* buffer, size_t size) {
        return ::readlinkat(dir_fd, name, buffer, size);
    }
};

// One step of a sequence, with the numbers that choose its arguments.
enum class Op : uint8_t {
    // The order matters: the opening third of a sequence draws from values 0 to 6, act_as to
    // chmod. An operation put in among them changes which ones build the tree.
    act_as,
    make_directory,
    make_file,
    symlink,
    hard_link,
    make_node,
    chmod,
    set_times,
    open_and_use,
    rename,
    unlink,
    stat,
    truncate,
    load_and_write_back,
    // Not an operation but their number, 14, which bounds the random draw in the test.
    count
};

struct Step {
    Op op;
    // Raw random numbers that run_step reduces by modulo as each operation needs. One number may
    // serve two choices: b picks both the second path and the mode.
    unsigned a, b, c;
};

// The names are few so that steps often meet the same entry, and a parent such as "b" may turn out
// to be a directory, a file, a link or nothing. Two names differ only in case, which the kernel
// keeps apart and DOS does not; another has a four-letter extension.
const char* const paths[] = {"a",
                             "b",
                             "c",
                             "L",
                             "b/a",
                             "b/c",
                             "b/L",
                             "c/a",
                             "a/a",
                             "b/b/a",
                             "STELMIDA.DAT",
                             "stelmida.dat",
                             "LONGNAME.TEXT",
                             "x y"};
// "@" stands for the directory the sequence works in.
const char* const targets[] = {"a", "b/a", "b", "L", "nothing", "../base/a", "@/b", "."};
// Besides the usual modes there are ones with no read, no write or no search permission, and 0.
// These bring out refusals when the sequence acts as nobody.
const mode_t modes[] = {0777, 0755, 0700, 0644, 0555, 0444, 0333, 0222, 0111, 0, 0666, 0640};
// O_NONBLOCK keeps an open from waiting at a FIFO that has no other end. The entries without it
// cannot wait there either: O_DIRECTORY refuses a FIFO, and O_CREAT with O_EXCL refuses any name
// that exists.
const int open_flags[] = {
    O_RDONLY | O_NONBLOCK,
    O_RDONLY | O_NONBLOCK | O_NOFOLLOW,
    O_RDONLY | O_DIRECTORY,
    O_RDONLY | O_DIRECTORY | O_NOFOLLOW,
    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW,
    O_WRONLY | O_NONBLOCK,
    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
    O_RDWR | O_NONBLOCK,
    O_WRONLY | O_CREAT | O_NONBLOCK,
    O_RDONLY | O_NONBLOCK | O_CREAT | O_EXCL,
};

// What each side answered, in words that do not depend on the inode
// numbers and times the side chose: inodes by their order of appearance,
// times as given (the fixed ones the sequences set, before 2001) or "now".
class Answers {
  public:
    void add(std::string line) { lines.push_back(std::move(line)); }
    // Must come directly after the call it reports, because a negative result is worded with the
    // errno of that moment.
    void result(const char* what, long long got) {
        add(std::string(what) + " = " + std::to_string(got) +
            (got < 0 ? std::string(" ") + std::strerror(errno) : ""));
    }
    // Fixed times are printed exactly, so {200, 2} becomes "200.2", the part after the point being
    // plain nanoseconds without padding. Later times come from the clock and differ between the
    // two runs, so they are all "now".
    std::string time(const timespec& t) const {
        return t.tv_sec < 1'000'000'000 ? std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec)
                                        : "now";
    }
    std::string stat(const struct stat& st) {
        // The size is taken before the insertion, so the first inode gets label 0 and the next new
        // one 1. An inode already known keeps its label, which makes two hard links to one file
        // show the same number.
        const auto [label, added] = inodes.emplace(st.st_ino, inodes.size());
        return "inode#" + std::to_string(label->second) + " mode " + std::to_string(st.st_mode) +
               " links " + std::to_string(st.st_nlink) + " owner " + std::to_string(st.st_uid) +
               ":" + std::to_string(st.st_gid) + " size " + std::to_string(st.st_size) +
               " device " + std::to_string(st.st_rdev) + " modified " + time(st.st_mtim);
    }
    // The two sides are compared line by line, so the order of the lines is part of the answer.
    std::vector<std::string> lines;

  private:
    std::map<ino_t, size_t> inodes;
};

// The names a directory lists, each with its type, in name order.
template <typename Host>
std::string listing(Host& host, int fd) {
    // The map puts the names in order, since the two hosts may list the same directory in
    // different orders.
    std::map<std::string, int> names;
    // The records are read in place as dirent64, so the buffer needs that type's alignment.
    alignas(dirent64) char buffer[8192];
    ssize_t got;
    while ((got = host.getdents64(fd, buffer, sizeof buffer)) > 0)
        for (ssize_t at = 0; at < got;) {
            const auto* item = reinterpret_cast<const dirent64*>(buffer + at);
            names[item->d_name] = item->d_type;
            // Records vary in length with the name, so the next one is found by the length each
            // record gives.
            at += item->d_reclen;
        }
    // The loop ends with 0 at the end of the directory and below 0 on an error. After an error the
    // names got so far still follow in the text.
    std::string text = got < 0 ? std::string("error ") + std::strerror(errno) : "";
    for (const auto& [name, type] : names) text += " " + name + ":" + std::to_string(type);
    return text;
}

// Every entry below `dir`, as root: its stat, a file's bytes, a link's
// target, a directory's listing.
template <typename Host>
void take_tree(Host& host, int dir_fd, const std::string& prefix, Answers& out) {
    std::vector<std::string> names;
    {
        // Opening "." gives a descriptor with a position of its own, so the listing starts at the
        // first entry whatever was read through dir_fd before.
        const int fd = host.openat(dir_fd, ".", O_RDONLY | O_DIRECTORY, 0);
        std::string list = listing(host, fd);
        host.close(fd);
        out.add(prefix + ": " + list);
        // Takes the names back out of the text " name:type". After each name the search goes on
        // from its colon, so a space inside a name does no harm: " x y:8 b:4" gives "x y" and then
        // "b".
        for (size_t at = 0; (at = list.find(' ', at)) != std::string::npos;) {
            const size_t end = list.find(':', at);
            names.push_back(list.substr(at + 1, end - at - 1));
            at = end;
        }
    }
    for (const std::string& name : names) {
        // Following "." would recurse without end, and ".." would leave the tree. Both still
        // appear in the listing line.
        if (name == "." || name == "..") continue;
        struct stat st {};
        // Without AT_SYMLINK_NOFOLLOW a link would be reported as its target, and the branch for
        // links below would not be reached.
        host.fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
        const std::string path = prefix + "/" + name;
        out.add(path + " " + out.stat(st));
        if (S_ISLNK(st.st_mode)) {
            char target[256];
            const ssize_t got = host.readlinkat(dir_fd, name.c_str(), target, sizeof target);
            // A failed readlinkat gives -1, which max turns into an empty target instead of a huge
            // length.
            out.add(path + " -> " + std::string(target, size_t(std::max<ssize_t>(got, 0))));
        } else if (S_ISREG(st.st_mode) && st.st_size < 4096) {
            // Files of 4096 bytes and more are told by their stat alone, so the ones a truncate
            // step grew past 2 GiB are not read.
            const int fd = host.openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW, 0);
            char bytes[4096];
            const ssize_t got = host.read(fd, bytes, sizeof bytes);
            host.close(fd);
            out.add(path + " bytes " + std::string(bytes, size_t(std::max<ssize_t>(got, 0))));
        } else if (S_ISDIR(st.st_mode)) {
            const int fd =
                host.openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
            // The directory stays open during the recursion, so one descriptor is in use for each
            // level of depth.
            take_tree(host, fd, path, out);
            host.close(fd);
        }
    }
}

// Each pair is the access time and the modification time, and of these stat prints the second.
// 999'999'999 is the largest number of nanoseconds a time can hold.
const timespec fixed_times[][2] = {{{100, 1}, {200, 2}}, {{300, 0}, {400, 999'999'999}}};

// The DOS changes a run might make to the drive the tree loaded as.
void change_drive(sim::FileSystem& fs, unsigned pick) {
    const char* const names[] = {"C:\\A", "C:\\B\\A",    "C:\\STELMIDA.DAT",
                                 "C:\\B", "C:\\NEW.DAT", "C:\\B\\NEW"};
    // Each round uses up a factor of 18, six names times three changes. A pick of 100 first
    // removes C:\NEW.DAT if it is there (100 % 6 = 4, 16 % 3 = 1), then with 5 writes C:\B\NEW,
    // then with 0 writes C:\A.
    for (unsigned round = 0; round < 3; ++round, pick /= 18) {
        const std::string name = names[pick % 6];
        try {
            switch (pick / 6 % 3) {
            case 0: fs.write_file(name, "written " + std::to_string(pick)); break;
            case 1:
                if (fs.exists(name)) fs.remove(name);
                break;
            case 2:
                // An existing entry has its read-only bit flipped, so picking it a second time
                // restores it. A missing one is made as a directory.
                if (fs.exists(name))
                    fs.set_attributes(name, *fs.attributes(name) ^ attribute_read_only);
                else
                    fs.make_directory(name);
                break;
            }
        } catch (const std::runtime_error&) {
            // A change the drive does not take (a directory not empty, a
            // missing one on the way): the next.
        }
    }
}

void view_of(const sim::HostEntry& dir, const std::string& prefix, Answers& out) {
    for (const sim::HostEntry& entry : dir.entries) {
        // The DOS name and the host name are put down together, so a difference in how the two
        // loads pair them shows up even when the contents agree.
        out.add(prefix + "\\" + entry.dos_name + " as " + entry.host_name + " " +
                (entry.is_directory() ? "<dir>" : entry.bytes) +
                (entry.read_only() ? " read-only" : ""));
        view_of(entry, prefix + "\\" + entry.dos_name, out);
    }
}

// A template, so that the same code drives either host, including the tree-building calls. Each
// step first adds a heading line and then its answers; refusals are answers like any other and do
// not stop the sequence.
template <typename Host>
void run_step(Host& host, int base, const std::string& base_path, const Step& step,
              const std::vector<gid_t>& groups, Answers& out) {
    const char* path = paths[step.a % std::size(paths)];
    const char* other = paths[step.b % std::size(paths)];
    const mode_t mode = modes[step.b % std::size(modes)];
    // With c = 13 this gives "bytes 6xxx": 13 % 7 = 6 for the digit and 13 % 5 = 3 for the number
    // of x's.
    const std::string bytes = "bytes " + std::to_string(step.c % 7) + std::string(step.c % 5, 'x');
    out.add("step " + std::to_string(int(step.op)) + " " + path + " " + other);
    switch (step.op) {
    case Op::act_as:
        // Only root can become nobody, and does so for an odd a. Otherwise the step goes back to
        // the process's own ids, so a run as an ordinary user keeps one identity throughout.
        if (::geteuid() == 0 && step.a % 2)
            host.act_as(nobody, nobody, groups);
        else
            host.act_as(::geteuid(), ::getegid(), groups);
        break;
    case Op::make_directory: out.result("mkdirat", host.mkdirat(base, path, mode)); break;
    case Op::make_file: {
        const int fd = host.openat(base, path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        // Descriptor numbers may differ between the hosts, so a success is recorded as 0.
        out.result("openat", fd >= 0 ? 0 : fd);
        if (fd >= 0) {
            // The mode given at creation does not bind the descriptor that created the file, so
            // this write is expected to work even with mode 0444.
            out.result("write", host.write(fd, bytes.data(), bytes.size()));
            host.close(fd);
        }
        break;
    }
    case Op::symlink: {
        std::string target = targets[step.b % std::size(targets)];
        if (target[0] == '@') target = base_path + target.substr(1);
        out.result("symlinkat", host.symlinkat(target.c_str(), base, path));
    } break;
    // With flags 0 a symbolic link is itself given the second name, not the file it points to.
    case Op::hard_link: out.result("linkat", host.linkat(base, path, base, other, 0)); break;
    case Op::make_node: {
        const mode_t kinds[] = {S_IFIFO, S_IFSOCK, S_IFCHR};
        const mode_t kind = kinds[step.c % 3];
        // A character device needs privilege, so as nobody the refusal is the answer to compare.
        // The 0666 is still cut by the umask.
        out.result("mknodat",
                   host.mknodat(base, path, kind | 0666, kind == S_IFCHR ? makedev(1, 5) : 0));
        break;
    }
    // Flags 0 change the mode of what a link points to, not of the link.
    case Op::chmod: out.result("fchmodat", host.fchmodat(base, path, mode, 0)); break;
    case Op::set_times:
        out.result("utimensat", host.utimensat(base, path, fixed_times[step.b % 2],
                                               step.c % 2 ? AT_SYMLINK_NOFOLLOW : 0));
        break;
    case Op::open_and_use: {
        const int flags = open_flags[step.b % std::size(open_flags)];
        const int fd = host.openat(base, path, flags, mode);
        out.result("openat", fd >= 0 ? 0 : fd);
        if (fd < 0) break;
        struct stat st {};
        // An empty name with AT_EMPTY_PATH asks about the open descriptor itself, so the answer
        // stays with what was opened and needs no second path lookup.
        out.result("fstatat", host.fstatat(fd, "", &st, AT_EMPTY_PATH));
        out.add(out.stat(st));
        if (S_ISDIR(st.st_mode)) {
            out.add("listing" + listing(host, fd));
        } else if ((flags & O_ACCMODE) != O_WRONLY && !S_ISCHR(st.st_mode)) {
            char got[64];
            // Nothing can block here: a FIFO was opened with O_NONBLOCK, so an empty one answers
            // at once.
            const ssize_t n = host.read(fd, got, sizeof got);
            out.result("read", n);
            if (n > 0) out.add(std::string(got, size_t(n)));
        }
        // On a file opened for both, the read above has moved the position, so these bytes land
        // after the ones just read and not at the start.
        if ((flags & O_ACCMODE) != O_RDONLY && S_ISREG(st.st_mode))
            out.result("write", host.write(fd, bytes.data(), bytes.size()));
        // The low two bits of c choose the call and the next bit its argument. With c = 6, 6 % 4 =
        // 2 picks the first fchown and 6 & 4 picks nobody as the owner; the -1 leaves the group as
        // it is.
        switch (step.c % 4) {
        case 0: out.result("fchmod", host.fchmod(fd, mode)); break;
        case 1: out.result("futimens", host.futimens(fd, fixed_times[step.c / 4 % 2])); break;
        case 2: out.result("fchown", host.fchown(fd, step.c & 4 ? nobody : 0, uid_t(-1))); break;
        case 3: out.result("fchown", host.fchown(fd, uid_t(-1), step.c & 4 ? nobody : 0)); break;
        }
        out.result("close", host.close(fd));
        break;
    }
    // Both names come from the same list, so this also covers a rename onto itself, over an
    // existing entry, and of a directory to a place inside itself such as "b" to "b/a".
    case Op::rename: out.result("renameat", host.renameat(base, path, base, other)); break;
    case Op::unlink:
        // The flag is drawn without regard to what the path is, so files are also removed as
        // directories and directories as files, and the errors must agree.
        out.result("unlinkat", host.unlinkat(base, path, step.c % 2 ? AT_REMOVEDIR : 0));
        break;
    case Op::stat: {
        struct stat st {};
        const int got = host.fstatat(base, path, &st, step.c % 2 ? AT_SYMLINK_NOFOLLOW : 0);
        out.result("fstatat", got);
        // After a failure st holds only zeros, and labelling its inode 0 would shift the numbers
        // of the inodes that follow.
        if (got == 0) out.add(out.stat(st));
        break;
    }
    case Op::truncate: {
        // With O_NONBLOCK a FIFO that has no reader refuses a write-only open instead of waiting
        // for one.
        const int fd = host.openat(base, path, O_WRONLY | O_NONBLOCK, 0);
        out.result("openat", fd >= 0 ? 0 : fd);
        if (fd < 0) break;
        // Small, or past what a drive holds (never read then).
        const off_t sizes[] = {0, 16, 40, (off_t(1) << 31) + 1, off_t(1) << 32};
        // With c = 3 the size is 2147483649, one more than 2 to the power of 31. The growth is a
        // hole in the file, so it takes up next to no memory.
        out.result("ftruncate", host.ftruncate(fd, sizes[step.c % 5]));
        host.close(fd);
        break;
    }
    case Op::load_and_write_back: {
        // One load in three starts at "b", which may by then be missing or not a directory. The
        // refusal's wording is compared too.
        const std::string dir = step.a % 3 ? base_path : base_path + "/b";
        try {
            const sim::HostTree tree = sim::HostTree::load(dir, host);
            view_of(tree.root(), "C:", out);
            sim::FileSystem drive;
            tree.install(drive, 'C');
            change_drive(drive, step.c);
            // The changes are found by comparing the drive with the tree as it was loaded, so the
            // tree must stay unaltered and alive until the write-back is done.
            const sim::DriveChanges changes{'C', &tree, sim::tree_changes(tree, drive.root('C'))};
            const sim::WriteBackResult written = sim::write_back({&changes, 1}, host);
            out.add("write-back: " + written.failure);
            for (const fs::path& left : written.left_behind) out.add("left " + left.string());
        } catch (const sim::HostTreeRefusal& refusal) {
            // Any other exception passes through and fails the test.
            out.add(std::string("refused: ") + refusal.what());
        }
        break;
    }
    // Not reached, since the operations are drawn modulo this value.
    case Op::count: break;
    }
}

template <typename Host>
Answers run_sequence(Host& host, const std::string& base_path, const std::vector<Step>& steps,
                     const std::vector<gid_t>& groups) {
    Answers out;
    // Opened once, before the first step can change the acting user, and then used for all the
    // steps and for the final walk.
    const int base = host.openat(AT_FDCWD, base_path.c_str(), O_RDONLY | O_DIRECTORY, 0);
    for (const Step& step : steps) run_step(host, base, base_path, step, groups, out);
    // The last act_as step may have left nobody in charge, who could not look into a directory of
    // mode 0700. The walk is done with the process's own ids.
    host.act_as(::geteuid(), ::getegid(), groups);
    take_tree(host, base, "", out);
    host.close(base);
    return out;
}

class MemoryHostAgainstKernel : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::access("/dev/shm", W_OK), 0) << "the comparison needs a tmpfs at /dev/shm";
        // The process number keeps runs at the same time apart. The last part has to be "base",
        // because the link target "../base/a" counts on that name.
        base = "/dev/shm/vorni-memory-host-" + std::to_string(::getpid()) + "/base";
        groups.resize(size_t(::getgroups(0, nullptr)));
        ::getgroups(int(groups.size()), groups.data());
        // The umask can only be read by setting it, so it is set to 0 for a moment and then put
        // back.
        umask = ::umask(0);
        ::umask(umask);
    }
    void TearDown() override { fs::remove_all(fs::path(base).parent_path()); }

    // The kernel's tree, made afresh as root, open to all; the modes of
    // the directories on its way.
    void fresh_kernel_tree() {
        fs::remove_all(fs::path(base).parent_path());
        fs::create_directories(base);
        // Sets the mode outright, free of the umask, so that nobody can also pass through here and
        // create entries in base.
        fs::permissions(fs::path(base).parent_path(), fs::perms::all);
        fs::permissions(base, fs::perms::all);
        // The fixture serves thousands of sequences, so the entries of the one before must go
        // first.
        way.clear();
        std::string at;
        for (const fs::path& part : fs::path(base).relative_path()) {
            at += "/" + part.string();
            struct stat st {};
            ASSERT_EQ(::stat(at.c_str(), &st), 0) << at;
            // Stored from the top down: /dev, /dev/shm, the directory with the process number,
            // then base. The mask keeps the permission bits and drops the set-id and sticky ones.
            way.emplace_back(at, st.st_mode & 0777);
        }
    }

    // The same directories in the stand-in, as the kernel had them.
    void fresh_memory_tree(sim::MemoryHost& memory) {
        // Needs the list that fresh_kernel_tree fills. As that runs from the top down, each
        // mkdirat finds its parent already made.
        memory.act_as(::geteuid(), ::getegid());
        memory.set_umask(umask);
        for (const auto& [at, mode] : way) {
            ASSERT_EQ(memory.mkdirat(AT_FDCWD, at.c_str(), 0), 0) << at;
            // A separate call gives the mode, as the umask would cut one passed to mkdirat.
            ASSERT_EQ(memory.fchmodat(AT_FDCWD, at.c_str(), mode, 0), 0) << at;
        }
    }

    std::string base;
    std::vector<std::pair<std::string, mode_t>> way;
    std::vector<gid_t> groups;
    mode_t umask = 022;
};

TEST_F(MemoryHostAgainstKernel, EveryAnswerAndTheTreeAfterwardsAreTheKernels) {
    // The seed is fixed and mt19937 is laid down by the standard, so a failing sequence number
    // means the same steps in the next run.
    std::mt19937 random(20261224);
    unsigned compared = 0;
    for (int sequence = 0; sequence < 3000; ++sequence) {
        std::vector<Step> steps;
        // From 5 to 44 steps. With 20, steps 0 to 5 draw from the seven building operations and
        // the other 14 from the whole list.
        const size_t length = 5 + random() % 40;
        for (size_t i = 0; i < length; ++i) {
            // Building steps more often at first, so that the later ones
            // meet a tree.
            const unsigned op = i < length / 3 ? random() % 7 : random() % unsigned(Op::count);
            steps.push_back({Op(op), unsigned(random()), unsigned(random()), unsigned(random())});
        }
        fresh_kernel_tree();
        KernelHost kernel;
        const Answers expected = run_sequence(kernel, base, steps, groups);
        kernel.act_as(0, 0, groups);
        sim::MemoryHost memory;
        fresh_memory_tree(memory);
        const Answers got = run_sequence(memory, base, steps, groups);
        size_t same = 0;
        // Counts the lines both sides share from the start and stops at the first difference or
        // where the shorter side ends. Ending early counts as a difference as well.
        while (same < expected.lines.size() && same < got.lines.size() &&
               expected.lines[same] == got.lines[same])
            ++same;
        if (same < expected.lines.size() || same < got.lines.size()) {
            std::string context;
            // Shows up to six agreed lines before the difference. The test for more than 6 keeps
            // the unsigned subtraction from wrapping when the difference comes early.
            for (size_t i = same > 6 ? same - 6 : 0; i < same; ++i)
                context += "  " + expected.lines[i] + "\n";
            ADD_FAILURE() << "sequence " << sequence << ", line " << same << ", after\n"
                          << context << "the kernel: "
                          << (same < expected.lines.size() ? expected.lines[same] : "(end)")
                          << "\nthe stand-in: "
                          << (same < got.lines.size() ? got.lines[same] : "(end)");
            // The first difference ends the test, as the answers after it would mostly follow from
            // it.
            return;
        }
        compared += unsigned(same);
    }
    std::printf("%u answers compared\n", compared);
}

} // namespace
