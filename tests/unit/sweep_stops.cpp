// The sweeps of the other ways a run stops part-way: the power cut after
// each DOS call of the sample suite's whole upgrade (the machine stops dead,
// nothing closed), Ctrl+Break before each action check (the break stop),
// and a disk that fills after each number of bytes. Each must leave a state
// that the failure tables allow for the step it had reached, with no record
// of the parameter file lost; a break leaves the files as they stood at the
// action check it came before.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/sim/machine.h"
#include "tests/unit/sweep_support.h"

namespace vorni::test::sweep {
namespace {

// The rules that the sweeps judge by must refuse what no stopped run leaves.
TEST(SweepStates, StatesThatNoStoppedRunLeavesAreRefused) {
    const Expectation expected = expectation(RunKind::plain);
    const std::string original = expected.start.at(parameter_file);
    const std::string rewritten = expected.end.at(parameter_file);
    struct Case {
        const char* what;
        Step step;
        Files files;
    };
    const auto changed = [](Files files, const std::string& name,
                            std::optional<std::string> bytes) {
        if (bytes)
            files[name] = *bytes;
        else
            files.erase(name);
        return files;
    };
    const Files appended = changed(expected.start, parameter_file, original + appended_record);
    const Case refused[] = {
        {"the whole upgrade done before it began", Step::start, expected.end},
        {"a record missing from the parameter file", Step::append,
         changed(expected.start, parameter_file, original.substr(original.find('\n') + 1))},
        {"the staged program deleted at its copy", Step::copy_program,
         changed(expected.start, "C:\\SUITE\\_TMP\\MORVAK02.EXE", std::nullopt)},
        {"the parameter file gone beside a part of its copy", Step::rename,
         changed(changed(appended, parameter_file, std::nullopt), rewrite_copy,
                 rewritten.substr(0, rewritten.size() / 2))},
        {"the parameter file and its copy both gone", Step::rename,
         changed(appended, parameter_file, std::nullopt)},
        {"the copy left beside the new parameter file", Step::purge,
         changed(expected.end, rewrite_copy, rewritten)},
        {"the archives deleted with the archive of four letters", Step::purge,
         changed(expected.end, "C:\\DOWN\\U401.ZIP", std::nullopt)},
        {"the program's own file deleted before the self-removal", Step::purge,
         changed(expected.end, own_file, std::nullopt)},
        {"a stray file", Step::hand_off, changed(expected.end, "C:\\SUITE\\STRAY.TXT", "")},
    };
    EXPECT_EQ(wrong_in_files(expected, expected.start, Step::start), "");
    EXPECT_EQ(wrong_in_files(expected, expected.end, Step::hand_off), "");
    for (const Case& c : refused)
        EXPECT_NE(wrong_in_files(expected, c.files, c.step), "") << c.what;
}

void sweep_power_cuts(RunKind kind, const char* name) {
    const Expectation expected = expectation(kind);
    const DryRun dry = dry_run(kind, expected);
    const std::vector<std::string> described = described_calls(dry.trace);
    const uint64_t calls = dry.calls.size();
    unsigned held = 0;
    for (uint64_t call = 1; call <= calls; ++call) {
        sim::Machine machine;
        prepare_run(machine, kind);
        machine.faults().cut_power_after(call);
        const sim::RunResult result = machine.run();
        const std::string what =
            "power cut after call " + std::to_string(call) + " (" + described[call - 1] + ")";
        const std::string wrong = wrong_in_files(expected, files_on_c(machine.fs()),
                                                 step_reached(machine.trace().lines()));
        EXPECT_TRUE(result.power_cut) << what;
        EXPECT_EQ(machine.faults().calls(), call) << what;
        EXPECT_EQ(wrong, "") << what;
        held += result.power_cut && machine.faults().calls() == call && wrong.empty();
        if (::testing::Test::HasFailure()) return; // the rest would repeat it
    }
    std::printf("power-cut sweep, %s run: %llu calls, %llu cuts, %u held\n", name,
                static_cast<unsigned long long>(calls), static_cast<unsigned long long>(calls),
                held);
    EXPECT_EQ(held, calls);
}

TEST(PowerCutSweep, AfterEveryCallOfTheUpgradeTheFilesAreAStateItMayLeave) {
    sweep_power_cuts(RunKind::plain, "plain");
}

TEST(PowerCutSweep, AfterEveryCallOfTheUpgradeOfALongParameterFile) {
    sweep_power_cuts(RunKind::long_parameter_file, "long parameter file");
}

TEST(BreakSweep, CtrlBreakBeforeEveryActionCheckIsABreakStop) {
    const Expectation expected = expectation(RunKind::plain);
    const unsigned checks = dry_run(RunKind::plain, expected).checks;
    ASSERT_GT(checks, 0u);
    unsigned held = 0;
    for (unsigned check = 1; check <= checks; ++check) {
        sim::Machine machine;
        prepare_run(machine, RunKind::plain);
        machine.keyboard_controller().type_before_check(check, *sim::keys::named("ctrl+break"));
        const sim::RunResult result = machine.run();
        const Ending ending = ending_of(machine, result);
        const std::string what =
            "Ctrl+Break before check " + std::to_string(check) + "\n" + result.console;
        // The step that the run had reached when the key came: nothing of
        // the run may happen after it.
        const size_t lines_before =
            machine.keyboard_controller().trace_before_check().at(check - 1);
        const std::string wrong =
            wrong_in_files(expected, files_on_c(machine.fs()),
                           step_reached(machine.trace().lines(), lines_before));
        const bool stopped = ending == Ending{EndingKind::break_stop, "", 0};
        EXPECT_TRUE(stopped) << what;
        EXPECT_EQ(machine.key_waits(), 1u) << what;
        EXPECT_EQ(wrong, "") << what;
        held += stopped && wrong.empty();
        if (::testing::Test::HasFailure()) return; // the rest would repeat it
    }
    std::printf("break sweep: %u action checks, %u breaks, %u held\n", checks, checks, held);
    EXPECT_EQ(held, checks);
}

// Drive C with room for 0, 1, 2, ... more bytes, until the run has room for
// all it writes: each run ends in "Disk full" (a write-out stored fewer
// bytes than asked) or goes on to the main program; a copy of the command
// interpreter that finds no room fails on its own and the run goes on.
TEST(DiskFullSweep, ADiskThatFillsAfterEachNumberOfBytesStopsTheRunWithDiskFull) {
    const Expectation expected = expectation(RunKind::plain);
    dry_run(RunKind::plain, expected);
    unsigned runs = 0;
    unsigned held = 0;
    unsigned disk_full = 0;
    for (uint64_t room = 0;; ++room) {
        sim::Machine machine;
        prepare_run(machine, RunKind::plain);
        machine.fs().set_free_bytes('C', room);
        const sim::RunResult result = machine.run();
        const Ending ending = ending_of(machine, result);
        const Files left = files_on_c(machine.fs());
        const std::string what = "room for " + std::to_string(room) + " bytes\n" + result.console;
        const std::string wrong = wrong_in_files(
            expected, left, step_reached(machine.trace().lines()), Leeway{.disk_may_fill = true});
        const bool fitting = ending == report("Disk full") || ending.kind == EndingKind::hand_off;
        EXPECT_TRUE(fitting) << what;
        EXPECT_EQ(wrong, "") << what;
        ++runs;
        held += fitting && wrong.empty();
        if (::testing::Test::HasFailure()) return; // the rest would repeat it
        disk_full += ending == report("Disk full");
        if (ending.kind == EndingKind::hand_off && difference(expected.end, left).empty()) break;
        ASSERT_LT(room, 100000u) << "the run never had room enough";
    }
    std::printf("disk-full sweep: %u runs (room for 0 to %u bytes), %u ended in Disk full, %u "
                "held\n",
                runs, runs - 1, disk_full, held);
    EXPECT_GT(disk_full, 0u);
    EXPECT_EQ(held, runs);
}

} // namespace
} // namespace vorni::test::sweep
