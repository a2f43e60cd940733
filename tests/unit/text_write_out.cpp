// Writing out and reading in 512-byte DOS calls, and what a failing write,
// read or close leaves: the message, the bytes on disk, no handle left open,
// and no file that fails twice.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "params/text_file.h"
#include "platform/sim/faults.h"
#include "text_test_support.h"

namespace vorni {
namespace {

using sim::ServiceId;

const std::string record_bytes = "\"k\",\"v\",\"d\"\r\n"; // 13 bytes

class WriteOut : public test::SimulatedPc {
  protected:
    sim::FaultId fail(ServiceId service, unsigned nth_call, DosError error,
                      std::optional<DosError> extended = std::nullopt) {
        return machine.faults().add(
            {.service = service, .nth_call = nth_call, .error = error, .extended_error = extended});
    }

    // Writes `records` records k, v, d into a new T.DAT and closes it.
    std::string write_records(int records) {
        return run([&] {
            TextFile file;
            open_text_file(file, text("t.dat"), TextFileMode::write_new);
            for (int i = 0; i < records; ++i)
                write_record(file, ParameterRecord{text("k"), text("v"), text("d")});
            close_text_file(file);
        });
    }

    // The byte counts of the DOS calls of one service, in order.
    std::vector<int> call_sizes(const char* service_prefix) {
        std::vector<int> sizes;
        for (const std::string& line : machine.trace().lines()) {
            if (line.rfind(service_prefix, 0) != 0) continue;
            size_t bytes = line.find(" bytes");
            size_t count = line.rfind(' ', bytes - 1);
            sizes.push_back(std::stoi(line.substr(count + 1, bytes - count - 1)));
        }
        return sizes;
    }

    size_t reports() {
        size_t n = 0;
        for (size_t at = 0; (at = machine.console().find(" in line", at)) != std::string::npos;
             ++at)
            ++n;
        return n;
    }
};

std::string repeated(const std::string& part, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += part;
    return s;
}

TEST_F(WriteOut, WritesAndReadsIn512ByteCalls) {
    ASSERT_EQ(write_records(100), ""); // 1300 bytes
    EXPECT_EQ(file("C:\\SUITE\\T.DAT"), repeated(record_bytes, 100));
    // The cut, two full buffers, the rest at the close.
    EXPECT_EQ(call_sizes("21h/40h"), (std::vector<int>{0, 512, 512, 276}));

    machine.trace() = sim::Trace();
    int records = 0;
    EXPECT_EQ(run([&] {
                  TextFile file;
                  open_text_file(file, text("t.dat"), TextFileMode::read);
                  while (!end_of_data(file)) {
                      StringScope scope;
                      for (int i = 0; i < 3; ++i) read_field(file);
                      ++records;
                  }
                  close_text_file(file);
              }),
              "");
    EXPECT_EQ(records, 100);
    EXPECT_EQ(call_sizes("21h/3Fh"), (std::vector<int>{512, 512, 512, 512}));
}

// A short write-out is "Disk full"; the bytes stored stay, the failure stop
// tries the rest once more and the file is closed.
TEST_F(WriteOut, ShortWriteIsDiskFull) {
    machine.fs().set_free_bytes('C', 100);
    EXPECT_EQ(write_records(40), "Disk full"); // the 40th record needs a write-out
    EXPECT_EQ(file("C:\\SUITE\\T.DAT"), repeated(record_bytes, 40).substr(0, 100));
    EXPECT_EQ(test::handles_left_open(machine.trace()), std::set<int>{});
}

TEST_F(WriteOut, ShortWriteAtTheCloseIsDiskFull) {
    machine.fs().set_free_bytes('C', 20);
    EXPECT_EQ(write_records(2), "Disk full");
    EXPECT_EQ(file("C:\\SUITE\\T.DAT"), repeated(record_bytes, 2).substr(0, 20));
    EXPECT_EQ(test::handles_left_open(machine.trace()), std::set<int>{});
    // The file left the list before its failure stop: it is not tried again.
    EXPECT_EQ(reports(), 1u);
}

struct IoFailureCase {
    ServiceId service;
    unsigned nth_call;
    std::optional<DosError> extended;
    std::string message;
};

TEST_F(WriteOut, DosErrorOnWritingOrClosingGivesPermissionOrAccess) {
    const IoFailureCase cases[] = {
        // write 1 is the cut, write 2 the record at the close.
        {ServiceId::write, 1, DosError::sharing_violation, "Permission denied"},
        {ServiceId::write, 2, DosError::lock_violation, "Permission denied"},
        {ServiceId::write, 2, std::nullopt, "Path/File access error"},
        {ServiceId::close, 1, std::nullopt, "Path/File access error"},
    };
    for (const IoFailureCase& c : cases) {
        machine.fs().write_file("C:\\SUITE\\T.DAT", "old");
        machine.trace() = sim::Trace();
        sim::FaultId id = fail(c.service, c.nth_call, DosError::access_denied, c.extended);
        EXPECT_EQ(write_records(1), c.message);
        EXPECT_EQ(machine.faults().hits(id), 1u);
        if (c.service == ServiceId::write && c.nth_call == 1)
            EXPECT_EQ(file("C:\\SUITE\\T.DAT"), "old") << "a failed cut leaves the old bytes";
        machine.faults() = sim::Faults();
    }
}

TEST_F(WriteOut, DosErrorOnReadingGivesPermissionOrAccess) {
    machine.fs().write_file("C:\\SUITE\\T.DAT", record_bytes);
    const IoFailureCase cases[] = {
        {ServiceId::read, 1, DosError::lock_violation, "Permission denied"},
        {ServiceId::read, 1, std::nullopt, "Path/File access error"},
    };
    for (const IoFailureCase& c : cases) {
        sim::FaultId id = fail(c.service, c.nth_call, DosError::access_denied, c.extended);
        EXPECT_EQ(run([&] {
                      TextFile file;
                      open_text_file(file, text("t.dat"), TextFileMode::read);
                      read_field(file);
                  }),
                  c.message);
        EXPECT_EQ(machine.faults().hits(id), 1u);
        machine.faults() = sim::Faults();
    }
}

// A failure stop closes every file still open, writing out what waits in
// its buffer: the copy being written keeps the records written so far.
TEST_F(WriteOut, FailureStopWritesOutPendingBytesOfEveryOpenFile) {
    machine.fs().write_file("C:\\SUITE\\IN.DAT", "\"a\",\"b\",\"c\"\r\n\r\n");
    EXPECT_EQ(run([&] {
                  TextFile in;
                  TextFile out;
                  open_text_file(in, text("in.dat"), TextFileMode::read);
                  open_text_file(out, text("out.dat"), TextFileMode::write_new);
                  while (!end_of_data(in)) {
                      StringScope scope;
                      ParameterRecord record;
                      record.fields[0] = read_field(in);
                      record.fields[1] = read_field(in);
                      record.fields[2] = read_field(in);
                      write_record(out, record);
                  }
              }),
              "Input past end of file");
    EXPECT_EQ(file("C:\\SUITE\\OUT.DAT"), "\"a\",\"b\",\"c\"\r\n");
    EXPECT_EQ(test::handles_left_open(machine.trace()), std::set<int>{});
}

// When every write-out fails at the close-down, each file fails once and
// the run still ends.
TEST_F(WriteOut, EachOpenFileFailsAtMostOnceAtTheCloseDown) {
    machine.fs().write_file("C:\\SUITE\\STOP.DAT", "");
    EXPECT_EQ(run([&] {
                  TextFile first;
                  TextFile second;
                  TextFile stop;
                  open_text_file(first, text("a.dat"), TextFileMode::write_new);
                  open_text_file(second, text("b.dat"), TextFileMode::write_new);
                  write_record(first, ParameterRecord{text("k"), text("v"), text("d")});
                  write_record(second, ParameterRecord{text("k"), text("v"), text("d")});
                  machine.fs().set_free_bytes('C', 0);
                  open_text_file(stop, text("stop.dat"), TextFileMode::read);
                  read_field(stop);
              }),
              "Input past end of file");
    EXPECT_EQ(file("C:\\SUITE\\A.DAT"), "");
    EXPECT_EQ(file("C:\\SUITE\\B.DAT"), "");
    EXPECT_EQ(test::handles_left_open(machine.trace()), std::set<int>{});
    EXPECT_EQ(reports(), 3u);
}

} // namespace
} // namespace vorni
