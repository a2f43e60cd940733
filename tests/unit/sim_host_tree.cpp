// Host directories as drives of the simulated PC: loaded with their 8.3
// names and read-only files, written back as a mirror of what the drive
// holds afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace {

namespace fs = std::filesystem;
using namespace vorni;

void write_host(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string read_host(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostTree : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("vorni-host-tree-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        write_host(root / "SUITE" / "path.dat", "C:\\SUITE\\");
        write_host(root / "SUITE" / "OLD.TMP", "old");
        write_host(root / "SUITE" / "RO.DAT", "kept");
        fs::permissions(root / "SUITE" / "RO.DAT",
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        write_host(root / "SUITE" / "_TMP" / "GONE" / "X.DAT", "x");
    }
    void TearDown() override {
        fs::permissions(root / "SUITE" / "RO.DAT", fs::perms::owner_write, fs::perm_options::add);
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(HostTree, LoadsNamesAndTheReadOnlyAttribute) {
    sim::Machine machine;
    machine.mount('C', root);
    EXPECT_EQ(machine.fs().read_file("C:\\SUITE\\PATH.DAT"), "C:\\SUITE\\");
    EXPECT_EQ(machine.fs().attributes("C:\\SUITE\\RO.DAT").value_or(0) & attribute_read_only,
              attribute_read_only);
    EXPECT_EQ(machine.fs().attributes("C:\\SUITE\\PATH.DAT").value_or(0) & attribute_read_only, 0);
    EXPECT_EQ(dos_open("C:\\SUITE\\RO.DAT", FileAccess::write_only).error, DosError::access_denied);
}

TEST_F(HostTree, WritesTheDriveBackAsAMirror) {
    {
        sim::Machine machine;
        machine.mount('C', root);
        sim::FileSystem& drive = machine.fs();
        drive.write_file("C:\\SUITE\\PATH.DAT", "changed");
        drive.remove("C:\\SUITE\\OLD.TMP");
        drive.remove("C:\\SUITE\\_TMP\\GONE\\X.DAT");
        drive.remove("C:\\SUITE\\_TMP\\GONE");
        drive.write_file("C:\\SUITE\\_DAT\\NEW.DAT", "new");
        machine.unmount_to('C', root);
    }
    // A host name that differs only in case keeps its spelling.
    EXPECT_EQ(read_host(root / "SUITE" / "path.dat"), "changed");
    EXPECT_FALSE(fs::exists(root / "SUITE" / "PATH.DAT"));
    EXPECT_FALSE(fs::exists(root / "SUITE" / "OLD.TMP"));
    EXPECT_FALSE(fs::exists(root / "SUITE" / "_TMP" / "GONE"));
    EXPECT_TRUE(fs::is_directory(root / "SUITE" / "_TMP"));
    EXPECT_EQ(read_host(root / "SUITE" / "_DAT" / "NEW.DAT"), "new");
    EXPECT_EQ(read_host(root / "SUITE" / "RO.DAT"), "kept");
}

TEST_F(HostTree, RefusesNamesThatAreNotEightThree) {
    write_host(root / "SUITE" / "LONGFILENAME.DAT", "");
    sim::Machine machine;
    EXPECT_THROW(machine.mount('C', root), std::runtime_error);
}

} // namespace
