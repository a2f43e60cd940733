// Host directories as drives of the simulated PC: loaded with their 8.3
// names and read-only files; anything else a tree holds is refused, naming
// it, before anything is read from it, and nothing outside the tree is
// touched on the way.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/sim/host_tree/host_tree.h"
#include "platform/sim/machine.h"
#include "tests/unit/host_tree_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vorni;
using test::host_states;
using test::write_host;

class HostTreeLoad : public test::ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        tree = scratch / "C";
        outside = scratch / "outside";
        write_host(outside / "victim.dat", "outside");
        write_host(outside / "dir" / "X01.ZIP", "archive");
        ASSERT_EQ(::mkfifo((outside / "fifo").c_str(), 0666), 0);
        make_tree();
    }

    void make_tree() {
        fs::remove_all(tree);
        write_host(tree / "SUITE" / "path.dat", "C:\\SUITE\\");
        write_host(tree / "SUITE" / "RO.DAT", "kept");
        fs::permissions(tree / "SUITE" / "RO.DAT",
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        write_host(tree / "SUITE" / "_DAT" / "STELMIDA.DAT", "\"ekdosi\",\"4.00\",\"\"\r\n");
        write_host(tree / "DOWN" / "A01.ZIP", "zip");
    }

    fs::path tree, outside;
};

TEST_F(HostTreeLoad, LoadsNamesAndTheReadOnlyAttribute) {
    sim::Machine machine;
    machine.mount('C', tree);
    EXPECT_EQ(machine.fs().read_file("C:\\SUITE\\PATH.DAT"), "C:\\SUITE\\");
    EXPECT_EQ(machine.fs().attributes("C:\\SUITE\\RO.DAT").value_or(0) & attribute_read_only,
              attribute_read_only);
    EXPECT_EQ(machine.fs().attributes("C:\\SUITE\\PATH.DAT").value_or(0) & attribute_read_only, 0);
    EXPECT_EQ(dos_open("C:\\SUITE\\RO.DAT", FileAccess::write_only).error, DosError::access_denied);
}

// The load refuses the tree with a line that begins with the entry's host
// path and says why.
void expect_refused(const fs::path& tree, const std::string& entry, const std::string& says) {
    const std::string line = (tree / entry).string() + ": ";
    try {
        sim::HostTree::load(tree);
        ADD_FAILURE() << "loaded";
    } catch (const sim::HostTreeRefusal& refusal) {
        const std::string text = refusal.what();
        EXPECT_EQ(text.substr(0, line.size()), line) << text;
        EXPECT_NE(text.find(says), std::string::npos) << text;
    }
}

// Each case adds one entry to a fresh tree; the load must refuse it with a
// line that names it and says why, and leave the outside as it was.
struct RefusedEntry {
    const char* what;
    const char* entry; // below the tree
    const char* says;
    std::function<bool(const fs::path& tree, const fs::path& outside)> make; // false: cannot here
};

const RefusedEntry refused_entries[] = {
    {"a link to a file outside", "SUITE/_DAT/STELMIDA.DAT", "a symbolic link",
     [](const fs::path& tree, const fs::path& outside) {
         fs::remove(tree / "SUITE/_DAT/STELMIDA.DAT");
         fs::create_symlink(outside / "victim.dat", tree / "SUITE/_DAT/STELMIDA.DAT");
         return true;
     }},
    {"a link to a directory outside", "DOWN", "a symbolic link",
     [](const fs::path& tree, const fs::path& outside) {
         fs::remove_all(tree / "DOWN");
         fs::create_directory_symlink(outside / "dir", tree / "DOWN");
         return true;
     }},
    {"a relative link up and out", "SUITE/UP", "a symbolic link",
     [](const fs::path& tree, const fs::path&) {
         fs::create_directory_symlink("../..", tree / "SUITE/UP");
         return true;
     }},
    {"a dangling link", "SUITE/_TMP/STELMIDA.TMP", "a symbolic link",
     [](const fs::path& tree, const fs::path& outside) {
         fs::create_directories(tree / "SUITE/_TMP");
         fs::create_symlink(outside / "none", tree / "SUITE/_TMP/STELMIDA.TMP");
         return true;
     }},
    {"a link to itself", "SUITE/LOOP", "a symbolic link",
     [](const fs::path& tree, const fs::path&) {
         fs::create_symlink("LOOP", tree / "SUITE/LOOP");
         return true;
     }},
    {"a link to a FIFO outside", "SUITE/PIPE.DAT", "a symbolic link",
     [](const fs::path& tree, const fs::path& outside) {
         fs::create_symlink(outside / "fifo", tree / "SUITE/PIPE.DAT");
         return true;
     }},
    {"a link to /dev/zero", "SUITE/ZERO.DAT", "a symbolic link",
     [](const fs::path& tree, const fs::path&) {
         fs::create_symlink("/dev/zero", tree / "SUITE/ZERO.DAT");
         return true;
     }},
    {"a FIFO", "SUITE/_DAT/STELMIDA.DAT", "a FIFO",
     [](const fs::path& tree, const fs::path&) {
         fs::remove(tree / "SUITE/_DAT/STELMIDA.DAT");
         return ::mkfifo((tree / "SUITE/_DAT/STELMIDA.DAT").c_str(), 0666) == 0;
     }},
    {"a socket", "SUITE/SOCK", "a socket",
     [](const fs::path& tree, const fs::path&) {
         return ::mknod((tree / "SUITE/SOCK").c_str(), S_IFSOCK | 0666, 0) == 0;
     }},
    {"a character device (as root)", "SUITE/ZERO.DAT", "a character device",
     [](const fs::path& tree, const fs::path&) {
         return ::mknod((tree / "SUITE/ZERO.DAT").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
     }},
    {"two files one DOS name", "SUITE/_DAT/stelmida.dat", "the same DOS name as",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "SUITE/_DAT/stelmida.dat", "twin");
         return true;
     }},
    {"two directories one DOS name", "SUITE/_dat", "the same DOS name as",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "SUITE/_dat/STELMIDA.DAT", "twin");
         return true;
     }},
    {"a long name", "SUITE/LONGFILENAME.DAT", "not an 8.3 DOS name",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "SUITE/LONGFILENAME.DAT", "");
         return true;
     }},
    {"a long extension", "SUITE/NAME.DATA", "not an 8.3 DOS name",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "SUITE/NAME.DATA", "");
         return true;
     }},
    {"two dots", "SUITE/A.B.C", "not an 8.3 DOS name",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "SUITE/A.B.C", "");
         return true;
     }},
    {"a leading dot", "SUITE/.hidden", "not an 8.3 DOS name",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "SUITE/.hidden", "");
         return true;
     }},
    {"a wildcard", "SUITE/A*.DAT", "not an 8.3 DOS name",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "SUITE/A*.DAT", "");
         return true;
     }},
    {"a character DOS refuses", "SUITE/A+B.DAT", "not an 8.3 DOS name",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "SUITE/A+B.DAT", "");
         return true;
     }},
    {"a sparse file of 4.4 GB", "DOWN/BIG.ZIP", "more than a DOS disk holds",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "DOWN/BIG.ZIP", "");
         fs::resize_file(tree / "DOWN/BIG.ZIP", uint64_t(4400) << 20);
         return true;
     }},
    {"files of 3 GB in all", "DOWN/SECOND.ZIP", "more than a DOS disk holds",
     [](const fs::path& tree, const fs::path&) {
         write_host(tree / "DOWN/FIRST.ZIP", "");
         fs::resize_file(tree / "DOWN/FIRST.ZIP", uint64_t(1536) << 20);
         write_host(tree / "DOWN/SECOND.ZIP", "");
         fs::resize_file(tree / "DOWN/SECOND.ZIP", uint64_t(1536) << 20);
         return true;
     }},
    {"33 directories deep", "D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D/D",
     "directories deep",
     [](const fs::path& tree, const fs::path&) {
         fs::path deep = tree;
         for (int level = 0; level < 33; ++level) deep /= "D";
         fs::create_directories(deep);
         return true;
     }},
};

TEST_F(HostTreeLoad, RefusesWhatADriveCannotHoldNamingIt) {
    const test::HostStates outside_before = host_states(outside);
    for (const RefusedEntry& refused : refused_entries) {
        SCOPED_TRACE(refused.what);
        make_tree();
        if (!refused.make(tree, outside)) {
            std::cout << "skipped: " << refused.what << " cannot be made here\n";
            continue;
        }
        expect_refused(tree, refused.entry, refused.says);
        EXPECT_EQ(host_states(outside), outside_before);
    }
}

TEST_F(HostTreeLoad, TakesNoMoreEntriesThanADriveHolds) {
    const fs::path many = scratch / "many";
    fs::create_directories(many / "D");
    // The directory D and 65535 files in it: as many as a drive holds.
    for (size_t n = 1; n < sim::HostTree::max_entries; ++n)
        ::close(::open((many / "D" / std::to_string(n)).c_str(), O_WRONLY | O_CREAT, 0666));
    EXPECT_NO_THROW(sim::HostTree::load(many));
    write_host(many / "E", "");
    try {
        sim::HostTree::load(many);
        ADD_FAILURE() << "loaded";
    } catch (const sim::HostTreeRefusal& refusal) {
        EXPECT_NE(std::string(refusal.what()).find("more than 65536 entries"), std::string::npos)
            << refusal.what();
    }
}

TEST_F(HostTreeLoad, TakesThirtyTwoDirectoriesDown) {
    fs::path deep = tree;
    for (int level = 0; level < 32; ++level) deep /= "D";
    write_host(deep / "LAST.DAT", "deep");
    std::string dos_name = "C:";
    for (int level = 0; level < 32; ++level) dos_name += "\\D";
    sim::Machine machine;
    machine.mount('C', tree);
    EXPECT_EQ(machine.fs().read_file(dos_name + "\\LAST.DAT"), "deep");
}

// What the host does not let the user read is refused too, naming it (as
// root everything can be read, so this runs as nobody).
TEST_F(HostTreeLoad, RefusesWhatTheUserCannotRead) {
    open_scratch_to_all();
    test::AsUnprivileged unprivileged;
    if (!unprivileged.works()) GTEST_SKIP() << "cannot act as an unprivileged user here";
    const fs::path mine = scratch / "mine";
    write_host(mine / "SUITE" / "SECRET.DAT", "secret");
    fs::permissions(mine / "SUITE" / "SECRET.DAT", fs::perms::none);
    expect_refused(mine, "SUITE/SECRET.DAT", "Permission denied");
    fs::remove(mine / "SUITE" / "SECRET.DAT");
    write_host(mine / "SUITE" / "LOCKED" / "X.DAT", "x");
    fs::permissions(mine / "SUITE" / "LOCKED", fs::perms::none);
    expect_refused(mine, "SUITE/LOCKED", "Permission denied");
}

} // namespace
