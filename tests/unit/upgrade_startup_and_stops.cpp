// Start-up refusals, the failure report and the close-down that every stop
// goes through, run as the whole program on the simulated PC.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/machine.h"

namespace vorni::test {
namespace {

const std::string not_found_report =
    "\r\nFile not found in line No line number in module VORNI040 at address ";
const std::string prompt = "\r\nHit any key to return to system\r\n";

// The report without its location (four hex digits, a colon, four more).
std::string without_location(std::string console) {
    size_t at = console.find(" at address ");
    if (at != std::string::npos && console.size() >= at + 12 + 9) {
        std::string place = console.substr(at + 12, 9);
        EXPECT_EQ(place.find_first_not_of("0123456789ABCDEF:"), std::string::npos) << place;
        EXPECT_EQ(place[4], ':');
        console.erase(at + 12, 9);
    }
    return console;
}

// Drive C with the current directory C:\SUITE, Ctrl-Break checking on.
void lay_out(sim::Machine& machine) {
    machine.fs().add_drive('C');
    machine.fs().make_directory("C:\\SUITE");
    machine.set_current_drive('C');
    machine.set_current_directory('C', "\\SUITE");
    machine.set_ctrl_break_checking(true);
}

class Startup : public ::testing::Test {
  protected:
    Startup() { lay_out(machine); }
    sim::Machine machine;
};

struct VersionCase {
    uint8_t major, minor;
    int exit_code;
    std::string console_start;
};

TEST(StartupVersion, DosVersionBelow210IsRefused) {
    const VersionCase cases[] = {
        {1, 25, 0, ""},
        {2, 0, 255, "\r\nrun-time error R6004\r\n- DOS 2.10 or later required"},
        {2, 9, 255, "\r\nrun-time error R6004\r\n- DOS 2.10 or later required"},
        {2, 10, 255, not_found_report},
    };
    for (const VersionCase& c : cases) {
        sim::Machine fresh;
        lay_out(fresh);
        fresh.set_dos_version(c.major, c.minor);
        sim::RunResult result = fresh.run();
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(result.exit_code, c.exit_code);
        if (c.console_start.empty())
            EXPECT_EQ(result.console, "");
        else
            EXPECT_EQ(result.console.substr(0, c.console_start.size()), c.console_start);
        // Refused before anything was replaced: the vectors are DOS's.
        EXPECT_EQ(fresh.vector(0x24), sim::Machine::default_vector(0x24));
    }
}

TEST_F(Startup, TooLittleMemoryEndsWithTheTextAloneAndExitCodeZero) {
    machine.set_memory_top(0x0B00); // a few KB for the whole program
    sim::RunResult result = machine.run();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.console, "\r\nOut of memory\r\n");
    EXPECT_EQ(machine.vector(0x00), sim::Machine::default_vector(0x00));
    EXPECT_EQ(machine.vector(0x24), sim::Machine::default_vector(0x24));
    EXPECT_EQ(machine.key_waits(), 0u);
}

TEST_F(Startup, DosRefusingTheSizeItOfferedIsAnArenaError) {
    // Resize calls: shrink to 64 KB, ask for everything (refused with the
    // largest size), then that size, which this DOS refuses as well.
    sim::FaultId fault = machine.faults().add(
        {sim::ServiceId::resize, 3, sim::FaultRepeat::once, DosError::not_enough_memory, {}, {}});
    sim::RunResult result = machine.run();
    EXPECT_EQ(machine.faults().hits(fault), 1u);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.console, "\r\nDOS memory-arena error\r\n");
}

TEST_F(Startup, FailureOnTheConsoleReportsPromptsAndPutsEverythingBack) {
    machine.key_buffer().type_ahead("xy"); // typed before the stop: must not answer the prompt
    sim::RunResult result = machine.run();
    EXPECT_EQ(result.exit_code, 255);
    size_t report = result.console.find(not_found_report);
    ASSERT_NE(report, std::string::npos) << result.console;
    EXPECT_EQ(without_location(result.console.substr(report)), not_found_report + "\r\n" + prompt);
    EXPECT_EQ(machine.key_waits(), 1u);
    EXPECT_EQ(machine.key_buffer().typed_ahead(), 0u);
    EXPECT_TRUE(machine.ctrl_break_checking());
    for (uint8_t v : {0x00, 0x04, 0x24})
        EXPECT_EQ(machine.vector(v), sim::Machine::default_vector(v)) << int(v);
}

TEST_F(Startup, RedirectedOutputGetsTheReportAndNothingWaits) {
    machine.fs().make_directory("C:\\OUT");
    machine.redirect_stdout("C:\\OUT\\LOG.TXT");
    sim::RunResult result = machine.run();
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(machine.key_waits(), 0u);
    std::string log = machine.fs().read_file("C:\\OUT\\LOG.TXT").value_or("<missing>");
    size_t report = log.find(not_found_report);
    ASSERT_NE(report, std::string::npos) << log;
    EXPECT_EQ(without_location(log.substr(report)), not_found_report + "\r\n");
}

TEST_F(Startup, AFieldLongerThanTheStringSpaceEndsWithOutOfStringSpace) {
    machine.fs().write_file("C:\\SUITE\\PATH.DAT", std::string(40000, 'A') + "\r\n");
    sim::RunResult result = machine.run();
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_NE(result.console.find("\r\nOut of string space in line No line number"),
              std::string::npos)
        << result.console;
}

struct CriticalCase {
    uint8_t code;
    bool character_device;
    std::string message;
};

TEST(StartupCriticalError, CriticalErrorsBecomeFailureStops) {
    const CriticalCase cases[] = {
        {0x00, false, "Permission denied"},  {0x0D, false, "Permission denied"},
        {0x01, false, "Device unavailable"}, {0x02, false, "Disk not ready"},
        {0x02, true, "Device timeout"},      {0x07, false, "Disk-media error"},
        {0x07, true, "Device I/O error"},    {0x09, true, "Out of paper"},
        {0x0A, false, "Device fault"},       {0x0B, false, "Device I/O error"},
        {0x0C, false, "Device I/O error"},
    };
    for (const CriticalCase& c : cases) {
        sim::Machine fresh;
        lay_out(fresh);
        fresh.fs().write_file("C:\\SUITE\\PATH.DAT", "C:\\SUITE\\\r\n");
        sim::FaultId fault = fresh.faults().add({sim::ServiceId::open,
                                                 1,
                                                 sim::FaultRepeat::once,
                                                 DosError::none,
                                                 {},
                                                 CriticalError{c.code, c.character_device}});
        sim::RunResult result = fresh.run();
        SCOPED_TRACE(c.message);
        EXPECT_EQ(fresh.faults().hits(fault), 1u);
        EXPECT_EQ(result.exit_code, 255);
        EXPECT_NE(result.console.find("\r\n" + c.message + " in line No line number in module"),
                  std::string::npos)
            << result.console;
        EXPECT_EQ(fresh.disk_resets(), c.code == 0x00 ? 1u : 0u);
    }
}

} // namespace
} // namespace vorni::test

namespace vorni::test {
namespace {

// DOS retries a write that met a write-protected disk at its later calls,
// each raising the error again; the stop it started must end all the same,
// once, instead of starting over at every character of its report.
TEST_F(Startup, ACriticalErrorThatDosRaisesAgainAtEveryCallEndsTheRunOnce) {
    machine.fs().write_file("C:\\SUITE\\PATH.DAT", "C:\\SUITE\\\r\n");
    machine.fs().make_directory("C:\\SUITE\\_DAT");
    machine.fs().write_file("C:\\SUITE\\_DAT\\STELMIDA.DAT", "\"ekdosi\",\"1\",\"\"\r\n");
    // The first write meets the write-protected disk (the record appended
    // at its close); every character the report writes then meets it again.
    sim::FaultId first = machine.faults().add({sim::ServiceId::write,
                                               1,
                                               sim::FaultRepeat::once,
                                               DosError::none,
                                               {},
                                               CriticalError{0x00, false}});
    sim::FaultId retried = machine.faults().add({sim::ServiceId::direct_console_output,
                                                 1,
                                                 sim::FaultRepeat::from_then_on,
                                                 DosError::none,
                                                 {},
                                                 CriticalError{0x00, false}});
    sim::RunResult result = machine.run();
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(machine.faults().hits(first), 1u);
    EXPECT_GT(machine.faults().hits(retried), 1u);
    EXPECT_EQ(machine.disk_resets(), 1u);
    EXPECT_EQ(machine.vector(0x24), sim::Machine::default_vector(0x24));
}

} // namespace
} // namespace vorni::test
