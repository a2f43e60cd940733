// The write-back of a drive into its host tree: only what the run created,
// changed or deleted is touched, links are replaced and never written
// through, and when anything cannot be written (a failed host call at any
// step, a read-only directory, an entry the host changed meanwhile) both
// trees are left exactly as they were, times included.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/host_tree/host_tree.h"
#include "platform/sim/host_tree/tree_changes.h"
#include "platform/sim/host_tree/write_back.h"
#include "platform/sim/machine.h"
#include "tests/unit/host_tree_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vorni;
using test::host_states;
using test::HostStates;
using test::read_host;
using test::write_host;

constexpr auto no_write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

class WriteBack : public test::ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        c = scratch / "C";
        d = scratch / "D";
        outside = scratch / "outside";
        write_host(outside / "victim.dat", "outside");
        write_host(outside / "dir" / "X01.ZIP", "archive");
    }

    // Drive C as the upgrade finds it, drive D with one file.
    void make_trees() {
        fs::remove_all(c);
        fs::remove_all(d);
        write_host(c / "SUITE" / "path.dat", "C:\\SUITE\\");
        fs::permissions(c / "SUITE" / "path.dat", fs::perms(0640));
        write_host(c / "SUITE" / "OLD.TMP", "old");
        write_host(c / "SUITE" / "RO.DAT", "kept");
        fs::permissions(c / "SUITE" / "RO.DAT", no_write, fs::perm_options::remove);
        write_host(c / "SUITE" / "_DAT" / "STELMIDA.DAT", "\"ekdosi\",\"4.00\",\"\"\r\n");
        write_host(c / "SUITE" / "_TMP" / "GONE" / "X.DAT", "x");
        write_host(c / "DOWN" / "A01.ZIP", "zip");
        write_host(d / "OUT.TXT", "before");
    }

    // Loads both trees into a fresh machine.
    void load() {
        machine.emplace();
        trees.clear();
        trees.push_back(sim::HostTree::load(c));
        trees.push_back(sim::HostTree::load(d));
        trees[0].install(machine->fs(), 'C');
        trees[1].install(machine->fs(), 'D');
    }

    // What a run might do: every kind of change, on both drives.
    void change_everything() {
        sim::FileSystem& fs = machine->fs();
        fs.write_file("C:\\SUITE\\PATH.DAT", "changed");
        fs.remove("C:\\SUITE\\OLD.TMP");
        fs.remove("C:\\SUITE\\_TMP\\GONE\\X.DAT");
        fs.remove("C:\\SUITE\\_TMP\\GONE");
        fs.write_file("C:\\SUITE\\_DAT\\NEW.DAT", "new");
        fs.write_file("C:\\SUITE\\NEW.RO", "locked", attribute_archive | attribute_read_only);
        fs.write_file("C:\\SUITE\\MADE\\INNER\\FILE.DAT", "deep");
        fs.remove("C:\\DOWN\\A01.ZIP");
        fs.make_directory("C:\\DOWN\\A01.ZIP"); // a file became a directory
        fs.write_file("D:\\OUT.TXT", "after");
    }

    sim::WriteBackResult write(sim::HostCalls& calls = sim::real_host_calls()) {
        changes.clear();
        changes.push_back({'C', &trees[0], sim::tree_changes(trees[0], machine->fs().root('C'))});
        changes.push_back({'D', &trees[1], sim::tree_changes(trees[1], machine->fs().root('D'))});
        return sim::write_back(changes, calls);
    }

    HostStates both() {
        HostStates states;
        for (const auto& [path, state] : host_states(c)) states["C/" + path] = state;
        for (const auto& [path, state] : host_states(d)) states["D/" + path] = state;
        return states;
    }

    fs::path c, d, outside;
    std::optional<sim::Machine> machine;
    std::vector<sim::HostTree> trees;
    std::vector<sim::DriveChanges> changes;
};

TEST_F(WriteBack, WritesWhatTheRunChangedAndNothingElse) {
    make_trees();
    const HostStates before = both();
    load();
    change_everything();
    const sim::WriteBackResult result = write();
    ASSERT_EQ(result.failure, "");
    EXPECT_TRUE(result.left_behind.empty());

    // A host name that differs only in case keeps its spelling and mode.
    EXPECT_EQ(read_host(c / "SUITE" / "path.dat"), "changed");
    EXPECT_EQ(fs::status(c / "SUITE" / "path.dat").permissions(), fs::perms(0640));
    EXPECT_FALSE(fs::exists(c / "SUITE" / "OLD.TMP"));
    EXPECT_FALSE(fs::exists(c / "SUITE" / "_TMP" / "GONE"));
    EXPECT_EQ(read_host(c / "SUITE" / "_DAT" / "NEW.DAT"), "new");
    EXPECT_EQ(fs::status(c / "SUITE" / "NEW.RO").permissions() & no_write, fs::perms::none);
    EXPECT_EQ(read_host(c / "SUITE" / "MADE" / "INNER" / "FILE.DAT"), "deep");
    EXPECT_TRUE(fs::is_directory(c / "DOWN" / "A01.ZIP"));
    EXPECT_EQ(read_host(d / "OUT.TXT"), "after");

    // Every entry the run left alone is the same object with the same
    // times and mode; the host holds nothing else (no staged leftovers).
    const HostStates after = both();
    for (const char* kept : {"C/SUITE/RO.DAT", "C/SUITE/_DAT/STELMIDA.DAT"})
        EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
    std::vector<std::string> names;
    for (const auto& [path, state] : after) names.push_back(path);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "C/.", "C/DOWN", "C/DOWN/A01.ZIP", "C/SUITE", "C/SUITE/MADE",
                         "C/SUITE/MADE/INNER", "C/SUITE/MADE/INNER/FILE.DAT", "C/SUITE/NEW.RO",
                         "C/SUITE/RO.DAT", "C/SUITE/_DAT", "C/SUITE/_DAT/NEW.DAT",
                         "C/SUITE/_DAT/STELMIDA.DAT", "C/SUITE/_TMP", "C/SUITE/path.dat", "D/.",
                         "D/OUT.TXT"}));
}

// A changed file's mode changes only in what the run changed: the owner's
// write bit when it made the file writable, every write bit when it made the
// file read-only; a file read-only before and after keeps its bits.
TEST_F(WriteBack, AChangedFileKeepsTheModeBitsTheRunDidNotChange) {
    const struct {
        fs::perms before;
        bool read_only_after;
        fs::perms after;
    } cases[] = {
        {fs::perms(0640), false, fs::perms(0640)}, {fs::perms(0664), true, fs::perms(0444)},
        {fs::perms(0464), true, fs::perms(0464)},  {fs::perms(0464), false, fs::perms(0664)},
        {fs::perms(0400), false, fs::perms(0600)},
    };
    for (const auto& row : cases) {
        make_trees();
        write_host(c / "SUITE" / "MODE.DAT", "before");
        fs::permissions(c / "SUITE" / "MODE.DAT", row.before);
        load();
        machine->fs().write_file("C:\\SUITE\\MODE.DAT", "after",
                                 attribute_archive |
                                     (row.read_only_after ? attribute_read_only : 0));
        ASSERT_EQ(write().failure, "");
        EXPECT_EQ(read_host(c / "SUITE" / "MODE.DAT"), "after");
        EXPECT_EQ(fs::status(c / "SUITE" / "MODE.DAT").permissions(), row.after)
            << std::oct << unsigned(row.before) << (row.read_only_after ? " read-only" : "");
    }
}

TEST_F(WriteBack, AHardLinkOutsideKeepsItsBytes) {
    make_trees();
    fs::remove(c / "SUITE" / "_DAT" / "STELMIDA.DAT");
    fs::create_hard_link(outside / "victim.dat", c / "SUITE" / "_DAT" / "STELMIDA.DAT");
    fs::create_hard_link(outside / "victim.dat", c / "SUITE" / "LINKED.DAT");
    const HostStates outside_before = host_states(outside);
    load();
    machine->fs().write_file("C:\\SUITE\\_DAT\\STELMIDA.DAT", "upgraded");
    machine->fs().remove("C:\\SUITE\\LINKED.DAT");
    ASSERT_EQ(write().failure, "");
    EXPECT_EQ(read_host(c / "SUITE" / "_DAT" / "STELMIDA.DAT"), "upgraded");
    EXPECT_FALSE(fs::exists(c / "SUITE" / "LINKED.DAT"));
    EXPECT_EQ(host_states(outside), outside_before);
}

// Between the load and the write-back the host changes an entry the run
// changes too: nothing is written, and what the host put there stays.
struct Meddling {
    const char* what;
    std::function<void(const fs::path& c, const fs::path& outside)> meddle;
    const char* says;
};

const Meddling meddlings[] = {
    {"a changed file became a link to a file outside",
     [](const fs::path& c, const fs::path& outside) {
         fs::remove(c / "SUITE" / "path.dat");
         fs::create_symlink(outside / "victim.dat", c / "SUITE" / "path.dat");
     },
     "path.dat: changed on the host during the run"},
    {"a changed file was rewritten",
     [](const fs::path& c, const fs::path&) { write_host(c / "SUITE" / "path.dat", "edited"); },
     "path.dat: changed on the host during the run"},
    {"a removed directory became a link to a directory outside",
     [](const fs::path& c, const fs::path& outside) {
         fs::remove_all(c / "SUITE" / "_TMP" / "GONE");
         fs::create_directory_symlink(outside / "dir", c / "SUITE" / "_TMP" / "GONE");
     },
     "GONE: "},
    {"a directory on the way became a link",
     [](const fs::path& c, const fs::path& outside) {
         fs::rename(c / "SUITE" / "_DAT", outside / "_DAT");
         fs::create_directory_symlink(outside / "_DAT", c / "SUITE" / "_DAT");
     },
     "_DAT: "},
    {"a created file was made on the host",
     [](const fs::path& c, const fs::path&) { write_host(c / "SUITE" / "NEW.RO", "host's"); },
     "NEW.RO: made on the host during the run"},
};

TEST_F(WriteBack, AnEntryTheHostChangedMeanwhileStopsIt) {
    for (const Meddling& meddling : meddlings) {
        SCOPED_TRACE(meddling.what);
        make_trees();
        load();
        change_everything();
        meddling.meddle(c, outside);
        const HostStates meddled = both();
        const HostStates outside_meddled = host_states(outside);
        const sim::WriteBackResult result = write();
        EXPECT_NE(result.failure.find(meddling.says), std::string::npos) << result.failure;
        EXPECT_EQ(both(), meddled);
        EXPECT_EQ(host_states(outside), outside_meddled);
    }
}

// Fails the nth host call with EIO.
class FailingCalls : public sim::HostCalls {
  public:
    explicit FailingCalls(unsigned fail_at) : fail_at_(fail_at) {}
    unsigned made() const { return made_; }

    int openat(int dir_fd, const char* name, int flags, mode_t mode) override {
        return fails() ? -1 : HostCalls::openat(dir_fd, name, flags, mode);
    }
    ssize_t write(int fd, const void* bytes, size_t count) override {
        return fails() ? -1 : HostCalls::write(fd, bytes, count);
    }
    int fchmod(int fd, mode_t mode) override { return fails() ? -1 : HostCalls::fchmod(fd, mode); }
    int fchown(int fd, uid_t owner, gid_t group) override {
        return fails() ? -1 : HostCalls::fchown(fd, owner, group);
    }
    int mkdirat(int dir_fd, const char* name, mode_t mode) override {
        return fails() ? -1 : HostCalls::mkdirat(dir_fd, name, mode);
    }
    int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
        return fails() ? -1 : HostCalls::renameat(from_dir, from, to_dir, to);
    }
    int unlinkat(int dir_fd, const char* name, int flags) override {
        return fails() ? -1 : HostCalls::unlinkat(dir_fd, name, flags);
    }
    int fstatat(int dir_fd, const char* name, struct stat* st, int flags) override {
        return fails() ? -1 : HostCalls::fstatat(dir_fd, name, st, flags);
    }
    int futimens(int fd, const timespec times[2]) override {
        return fails() ? -1 : HostCalls::futimens(fd, times);
    }

  private:
    bool fails() {
        if (++made_ != fail_at_) return false;
        errno = EIO;
        return true;
    }
    unsigned fail_at_;
    unsigned made_ = 0;
};

// What a tree holds, less the inodes and times that each write-back makes
// anew: to compare a write-back with the one that succeeded.
std::map<std::string, std::pair<mode_t, std::string>> contents(const HostStates& states) {
    std::map<std::string, std::pair<mode_t, std::string>> held;
    for (const auto& [path, state] : states) held[path] = {state.mode, state.content};
    return held;
}

TEST_F(WriteBack, AFailedHostCallAtAnyStepLeavesBothTreesAsTheyWere) {
    make_trees();
    load();
    change_everything();
    FailingCalls counting(0);
    ASSERT_EQ(write(counting).failure, "");
    const auto written = contents(both());
    const unsigned calls = counting.made();

    unsigned put_back = 0, left_behind = 0;
    for (unsigned fail_at = 1; fail_at <= calls; ++fail_at) {
        SCOPED_TRACE("host call " + std::to_string(fail_at) + " of " + std::to_string(calls));
        make_trees();
        load();
        change_everything();
        const HostStates before = both();
        FailingCalls failing(fail_at);
        const sim::WriteBackResult result = write(failing);
        if (!result.failure.empty()) {
            // Before everything was in place: all of it put back.
            ++put_back;
            EXPECT_NE(result.failure.find("Input/output error"), std::string::npos);
            EXPECT_TRUE(result.left_behind.empty());
            EXPECT_EQ(both(), before);
        } else {
            // Deleting what was set aside: the changes are written, and
            // what could not be deleted (with the directory holding it) is
            // named.
            ++left_behind;
            ASSERT_FALSE(result.left_behind.empty());
            for (const fs::path& path : result.left_behind) {
                EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
                fs::remove_all(path);
            }
            EXPECT_EQ(contents(both()), written);
        }
    }
    // The sweep reached both sides of the point of no return.
    EXPECT_GT(put_back, 0u);
    EXPECT_GT(left_behind, 0u);
}

// As a user without root's rights: a read-only directory stops the
// write-back, whichever step meets it, with nothing written.
TEST_F(WriteBack, AReadOnlyDirectoryLeavesBothTreesAsTheyWere) {
    open_scratch_to_all();
    test::AsUnprivileged unprivileged;
    if (!unprivileged.works()) GTEST_SKIP() << "cannot act as an unprivileged user here";
    // SUITE: a file is created there (staging fails); _TMP: a directory is
    // removed there (its rename fails after DOWN's went through).
    for (const char* read_only : {"SUITE", "SUITE/_TMP"}) {
        SCOPED_TRACE(read_only);
        make_trees();
        load();
        change_everything();
        fs::permissions(c / read_only, no_write, fs::perm_options::remove);
        const HostStates before = both();
        const sim::WriteBackResult result = write();
        EXPECT_NE(result.failure.find("Permission denied"), std::string::npos) << result.failure;
        EXPECT_EQ(both(), before);
        fs::permissions(c / read_only, fs::perms::owner_write, fs::perm_options::add);
    }
}

} // namespace
