// Ctrl+PrtSc during the fade-in in whole runs on the simulated PC: the empty
// line and the start message also go to LPT1, opened in raw mode; a printer
// that cannot take them ends the run with the message DOS's answer calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/unit/keyboard_support.h"
#include "tests/unit/text_test_support.h"
#include "upgrade/release.h"

namespace vorni::test {
namespace {

namespace keys = sim::keys;

const std::string start_lines = "\r\n" + std::string(release::start_message) + "\r\n";

bool opened_printer(const KeyedRun& run) {
    return std::any_of(run.trace.begin(), run.trace.end(), [](const std::string& line) {
        return line.rfind("21h/3Dh open 'LPT1'", 0) == 0;
    });
}

// True when the handle that the open of LPT1 gave is closed later on.
bool closed_printer(const KeyedRun& run) {
    auto open = std::find_if(run.trace.begin(), run.trace.end(), [](const std::string& line) {
        return line.rfind("21h/3Dh open 'LPT1'", 0) == 0;
    });
    if (open == run.trace.end()) return false;
    const std::string handle = open->substr(open->rfind(' ') + 1);
    return std::any_of(open, run.trace.end(), [&](const std::string& line) {
        return line.rfind("21h/3Eh close handle " + handle, 0) == 0;
    });
}

TEST(PrinterEchoRun, CtrlPrtScDuringTheFadeInPrintsTheStartLinesInRawMode) {
    std::string printed;
    unsigned cooked_writes = 99;
    keys::Bytes reached_bios;
    const KeyedRun run = keyed_run(
        [](sim::Machine& machine) {
            machine.keyboard_controller().type_after_ticks(1, keys::ctrl_prt_sc);
        },
        [&](sim::Machine& machine) {
            printed = machine.printer().printed();
            cooked_writes = machine.printer().cooked_writes();
            reached_bios = machine.keyboard_controller().reached_bios();
        });
    EXPECT_EQ(printed.substr(0, start_lines.size()), start_lines);
    EXPECT_EQ(cooked_writes, 0u);
    // The key also goes on to the BIOS; the failure report and the key
    // prompt at the end of the run are not echoed.
    EXPECT_EQ(std::count(reached_bios.begin(), reached_bios.end(), 0x37), 1);
    EXPECT_EQ(printed.find("Hit any key"), std::string::npos);
    EXPECT_EQ(printed.find(" in line "), std::string::npos);
    EXPECT_TRUE(opened_printer(run));
    // The main program of the hand-off does not inherit the printer's handle.
    EXPECT_TRUE(closed_printer(run));
}

TEST(PrinterEchoRun, CtrlPrtScTwiceSwitchesEchoBackOffBeforeAnythingIsPrinted) {
    std::string printed = "not looked at";
    const KeyedRun run = keyed_run(
        [](sim::Machine& machine) {
            machine.keyboard_controller().type_before_check(3, keys::ctrl_prt_sc);
            machine.keyboard_controller().type_before_check(5, keys::ctrl_prt_sc);
        },
        [&](sim::Machine& machine) { printed = machine.printer().printed(); });
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(opened_printer(run));
    EXPECT_EQ(run.trace, plain_run().trace);
}

struct PrinterCase {
    const char* what;
    sim::PrinterState state;
    bool open_fails;
    const char* message;
};

TEST(PrinterEchoRun, APrinterThatCannotPrintEndsTheRunAtTheFirstWrite) {
    const PrinterCase cases[] = {
        {"not ready", sim::PrinterState::not_ready, false, "Device timeout"},
        {"out of paper", sim::PrinterState::out_of_paper, false, "Out of paper"},
        {"write fault", sim::PrinterState::fault, false, "Device fault"},
        {"absent", sim::PrinterState::absent, false, "Device unavailable"},
        {"cannot be opened", sim::PrinterState::ready, true, "Device unavailable"},
    };
    for (const PrinterCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string printed = "not looked at";
        bool faults_fired = false;
        const KeyedRun run = keyed_run(
            [&](sim::Machine& machine) {
                machine.printer().set_state(c.state);
                if (c.open_fails)
                    machine.faults().add(sim::Fault{sim::ServiceId::open, 1, sim::FaultRepeat::once,
                                                    DosError::file_not_found});
                machine.keyboard_controller().type_after_ticks(1, keys::ctrl_prt_sc);
            },
            [&](sim::Machine& machine) {
                printed = machine.printer().printed();
                faults_fired = machine.faults().all_fired();
            });
        EXPECT_EQ(run.result.exit_code, 255);
        EXPECT_EQ(reported_message(run.result.console), c.message);
        EXPECT_EQ(printed, "");
        EXPECT_TRUE(faults_fired);
        // Nothing after the printed line: path.dat was never opened.
        for (const std::string& line : run.trace)
            EXPECT_EQ(line.find("PATH.DAT"), std::string::npos) << line;
    }
}

} // namespace
} // namespace vorni::test
