// The DOS error codes of open, create, delete and rename on the simulated
// PC, which the program's messages are mapped from.
#include <gtest/gtest.h>

#include <functional>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace {

using namespace vorni;

void make_suite_tree(sim::Machine& machine) {
    sim::FileSystem& fs = machine.fs();
    fs.add_drive('D');
    fs.write_file("C:\\SUITE\\PATH.DAT", "C:\\SUITE\\");
    fs.write_file("C:\\SUITE\\RO.DAT", "kept", attribute_read_only | attribute_archive);
    fs.write_file("C:\\SUITE\\HID.DAT", "", attribute_hidden);
    fs.make_directory("C:\\SUITE\\_TMP");
    fs.write_file("D:\\OTHER.DAT", "");
    machine.set_current_directory('C', "\\SUITE");
}

class FileErrors : public ::testing::Test {
  protected:
    void SetUp() override { make_suite_tree(machine); }
    sim::Machine machine;
};

struct ErrorCase {
    const char* what;
    std::function<DosError()> call;
    DosError error;
    DosError extended = DosError::none; // checked when the call fails; none: the same as error
};

DosError opening(const char* name, FileAccess access) {
    return dos_open(name, access).error;
}
DosError creating(const char* name) {
    return dos_create(name, 0).error;
}

TEST(FileErrorTable, EachServiceAnswersAsDos) {
    using enum DosError;
    using enum FileAccess;
    const ErrorCase cases[] = {
        {"open existing", [] { return opening("C:\\SUITE\\PATH.DAT", read_only); }, none},
        {"open relative", [] { return opening("path.dat", read_write); }, none},
        {"open through ..", [] { return opening("..\\SUITE\\.\\PATH.DAT", read_only); }, none},
        {"open hidden", [] { return opening("HID.DAT", read_only); }, none},
        {"open missing", [] { return opening("C:\\SUITE\\NONE.DAT", read_only); }, file_not_found},
        {"open no path", [] { return opening("C:\\NODIR\\PATH.DAT", read_only); }, path_not_found},
        {"open no drive", [] { return opening("Q:\\PATH.DAT", read_only); }, path_not_found},
        {"open directory", [] { return opening("C:\\SUITE\\_TMP", read_only); }, access_denied},
        {"open read-only to read", [] { return opening("RO.DAT", read_only); }, none},
        {"open read-only to write", [] { return opening("RO.DAT", write_only); }, access_denied},
        {"open read-only both ways", [] { return opening("RO.DAT", read_write); }, access_denied},
        {"create new", [] { return creating("C:\\SUITE\\NEW.DAT"); }, none},
        {"create over read-only", [] { return creating("RO.DAT"); }, access_denied},
        {"create over directory", [] { return creating("_TMP"); }, access_denied},
        {"create no path", [] { return creating("C:\\NODIR\\NEW.DAT"); }, path_not_found},
        {"delete existing", [] { return dos_delete("PATH.DAT").error; }, none},
        {"delete missing", [] { return dos_delete("NONE.DAT").error; }, file_not_found},
        {"delete no path", [] { return dos_delete("C:\\NODIR\\X.DAT").error; }, path_not_found},
        {"delete read-only", [] { return dos_delete("RO.DAT").error; }, access_denied},
        {"delete directory", [] { return dos_delete("_TMP").error; }, access_denied},
        {"rename into a directory", [] { return dos_rename("PATH.DAT", "_TMP\\P.DAT").error; },
         none},
        {"rename missing", [] { return dos_rename("NONE.DAT", "X.DAT").error; }, file_not_found},
        {"rename from no path", [] { return dos_rename("C:\\NODIR\\X", "X").error; },
         path_not_found},
        {"rename to no path", [] { return dos_rename("PATH.DAT", "C:\\NODIR\\X").error; },
         path_not_found},
        {"rename onto existing", [] { return dos_rename("PATH.DAT", "RO.DAT").error; },
         access_denied},
        {"rename across drives", [] { return dos_rename("PATH.DAT", "D:\\X.DAT").error; },
         not_same_device},
    };
    for (const ErrorCase& c : cases) {
        sim::Machine machine;
        make_suite_tree(machine);
        EXPECT_EQ(c.call(), c.error) << c.what;
        if (c.error != none)
            EXPECT_EQ(dos_extended_error().code,
                      uint16_t(c.extended == none ? c.error : c.extended))
                << c.what;
    }
}

TEST_F(FileErrors, CreateInAFullRootDirectoryFindsNoFreeEntry) {
    machine.fs().set_root_entry_limit('C', 1); // SUITE holds the only place
    // FreeDOS's kernel answers "too many open files" for a root without a free entry.
    EXPECT_EQ(creating("C:\\NEW.DAT"), DosError::too_many_open_files);
    EXPECT_EQ(dos_extended_error().code, uint16_t(DosError::too_many_open_files));
    EXPECT_EQ(creating("C:\\SUITE\\NEW.DAT"), DosError::none); // subdirectories grow
}

// A subdirectory's clusters hold "." and ".." and the entries; a new entry
// past them takes a whole cluster of the free space, a freed slot none.
TEST_F(FileErrors, AFullSubdirectoryGrowsByAClusterWhileOneIsFree) {
    sim::FileSystem& fs = machine.fs();
    fs.set_cluster_bytes('C', 128); // four entries a cluster
    fs.set_free_bytes('C', 128 + 10);
    const struct {
        const char* name;
        DosError error;
        uint64_t free_after;
    } steps[] = {
        {"_TMP\\A", DosError::none, 138},     {"_TMP\\B", DosError::none, 138},
        {"_TMP\\C", DosError::none, 10},      {"_TMP\\D", DosError::none, 10},
        {"_TMP\\E", DosError::none, 10},      {"_TMP\\F", DosError::none, 10},
        {"_TMP\\G", DosError::disk_full, 10},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(creating(step.name), step.error) << step.name;
        EXPECT_EQ(fs.free_bytes('C'), step.free_after) << step.name;
        if (step.error == DosError::none) continue;
        EXPECT_EQ(dos_extended_error().code, uint16_t(step.error)) << step.name;
        EXPECT_FALSE(fs.exists(std::string("C:\\SUITE\\") + step.name)) << step.name;
    }
    // A deleted entry's slot is taken again; the clusters stay.
    ASSERT_TRUE(dos_delete("_TMP\\A").ok());
    EXPECT_EQ(creating("_TMP\\H"), DosError::none);
    EXPECT_EQ(dos_rename("PATH.DAT", "_TMP\\PATH.DAT").error, DosError::disk_full);
    EXPECT_EQ(fs.free_bytes('C'), 10u);
}

TEST_F(FileErrors, CreateEmptiesAnExistingFileAndRenameMovesIt) {
    DosResult<FileHandle> created = dos_create("PATH.DAT", 0);
    ASSERT_TRUE(created.ok());
    ASSERT_TRUE(dos_close(created.value).ok());
    EXPECT_EQ(machine.fs().read_file("C:\\SUITE\\PATH.DAT"), "");
    ASSERT_TRUE(dos_rename("RO.DAT", "C:\\SUITE\\_TMP\\RO2.DAT").ok());
    EXPECT_FALSE(machine.fs().exists("C:\\SUITE\\RO.DAT"));
    EXPECT_EQ(machine.fs().read_file("C:\\SUITE\\_TMP\\RO2.DAT"), "kept");
    EXPECT_EQ(machine.fs().attributes("C:\\SUITE\\_TMP\\RO2.DAT"),
              attribute_read_only | attribute_archive);
}

TEST_F(FileErrors, TheTwentyFirstHandleIsRefused) {
    // Handles 0 to 4 are the standard devices: fifteen remain for files.
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(dos_open("PATH.DAT", FileAccess::read_only).ok()) << i;
    EXPECT_EQ(opening("PATH.DAT", FileAccess::read_only), DosError::too_many_open_files);
    EXPECT_EQ(creating("NEW.DAT"), DosError::too_many_open_files);
    EXPECT_FALSE(machine.fs().exists("C:\\SUITE\\NEW.DAT"));
    ASSERT_TRUE(dos_close(7).ok());
    DosResult<FileHandle> again = dos_open("PATH.DAT", FileAccess::read_only);
    EXPECT_EQ(again.error, DosError::none);
    EXPECT_EQ(again.value, 7); // the lowest free handle
    EXPECT_EQ(dos_close(7).error, DosError::none);
    EXPECT_EQ(dos_close(7).error, DosError::invalid_handle);
}

TEST_F(FileErrors, StandardHandlesAreTheConsoleUntilRedirected) {
    const uint16_t console = device_is_character | device_console_input | device_console_output;
    EXPECT_EQ(dos_device_info(standard_input).value & console, console);
    EXPECT_EQ(dos_device_info(standard_output).value & console, console);
    machine.redirect_stdout("C:\\OUT.TXT");
    const uint16_t file_info = dos_device_info(standard_output).value;
    EXPECT_EQ(file_info & device_is_character, 0);
    EXPECT_EQ(file_info & 0x3F, 2); // drive C
    const char text[] = "hi";
    ASSERT_EQ(dos_write(standard_output, text, 2).value, 2);
    EXPECT_EQ(machine.fs().read_file("C:\\OUT.TXT"), "hi");
    EXPECT_EQ(machine.console(), "");
}

} // namespace
