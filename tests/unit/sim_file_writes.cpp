// Writing on the simulated PC: a write of no bytes ends the file at the
// current position, and a disk that fills stores only part of a write.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace {

using namespace vorni;

class FileWrites : public ::testing::Test {
  protected:
    FileHandle open_for_writing(const char* name) {
        DosResult<FileHandle> opened = dos_open(name, FileAccess::read_write);
        EXPECT_TRUE(opened.ok());
        return opened.value;
    }
    sim::Machine machine;
};

TEST_F(FileWrites, WritingNoBytesEndsTheFileAtThePosition) {
    struct Case {
        int32_t position;
        std::string left;
    };
    const Case cases[] = {
        {0, ""},
        {4, "0123"},
        {10, "0123456789"},
        {12, std::string("0123456789\0\0", 12)}, // beyond the end: the file grows
    };
    for (const Case& c : cases) {
        machine.fs().write_file("C:\\F.DAT", "0123456789");
        FileHandle handle = open_for_writing("C:\\F.DAT");
        ASSERT_EQ(dos_seek(handle, SeekOrigin::start, c.position).value, uint32_t(c.position));
        DosResult<uint16_t> written = dos_write(handle, "", 0);
        EXPECT_EQ(written.error, DosError::none);
        EXPECT_EQ(written.value, 0);
        ASSERT_TRUE(dos_close(handle).ok());
        EXPECT_EQ(machine.fs().read_file("C:\\F.DAT"), c.left) << c.position;
    }
}

TEST_F(FileWrites, AFullDiskStoresOnlyWhatFits) {
    machine.fs().write_file("C:\\F.DAT", "abcdef");
    machine.fs().set_free_bytes('C', 3);
    FileHandle handle = open_for_writing("C:\\F.DAT");
    ASSERT_TRUE(dos_seek(handle, SeekOrigin::start, 4).ok());
    // Two bytes overwrite what is there, three more fit, the rest is lost.
    DosResult<uint16_t> written = dos_write(handle, "0123456789", 10);
    EXPECT_EQ(written.error, DosError::none);
    EXPECT_EQ(written.value, 5);
    EXPECT_EQ(machine.fs().free_bytes('C'), 0u);
    EXPECT_EQ(dos_write(handle, "x", 1).value, 0);
    // Overwriting inside the file needs no space.
    ASSERT_TRUE(dos_seek(handle, SeekOrigin::start, 0).ok());
    EXPECT_EQ(dos_write(handle, "AB", 2).value, 2);
    ASSERT_TRUE(dos_close(handle).ok());
    EXPECT_EQ(machine.fs().read_file("C:\\F.DAT"), "ABcd01234");
    // Deleting gives the space back.
    ASSERT_TRUE(dos_delete("C:\\F.DAT").ok());
    EXPECT_EQ(machine.fs().free_bytes('C'), 9u);
}

TEST_F(FileWrites, AccessDecidesWhatAHandleMayDo) {
    machine.fs().write_file("C:\\F.DAT", "abc");
    DosResult<FileHandle> reading = dos_open("C:\\F.DAT", FileAccess::read_only);
    DosResult<FileHandle> writing = dos_open("C:\\F.DAT", FileAccess::write_only);
    ASSERT_TRUE(reading.ok() && writing.ok());
    char buffer[8] = {};
    EXPECT_EQ(dos_write(reading.value, "x", 1).error, DosError::access_denied);
    EXPECT_EQ(dos_read(writing.value, buffer, 8).error, DosError::access_denied);
    DosResult<uint16_t> read = dos_read(reading.value, buffer, 8);
    EXPECT_EQ(read.value, 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(dos_read(reading.value, buffer, 8).value, 0); // at the end
    EXPECT_EQ(dos_seek(reading.value, SeekOrigin::end, -1).value, 2u);
    EXPECT_EQ(dos_read(999, buffer, 1).error, DosError::invalid_handle);
}

} // namespace
