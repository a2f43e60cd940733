// The sweeps of the other ways a run stops part-way: the power cut after
// each DOS call of the sample suite's whole upgrade (the machine stops dead,
// nothing closed), Ctrl+Break before each action check (the break stop),
// and a disk that fills after each number of bytes. Each must leave a state
// that a stopped run may leave, with no record of the parameter file lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/sim/machine.h"
#include "tests/unit/sweep_support.h"

namespace vorni::test::sweep {
namespace {

// The check that the sweeps rely on must refuse what no stopped run leaves.
TEST(SweepStates, StatesThatNoStoppedRunLeavesAreRefused) {
    const Reference reference = reference_run(RunKind::plain);
    const std::string original = reference.start.at(parameter_file);
    const std::string rewritten = reference.end.at(parameter_file);
    struct Case {
        const char* what;
        void (*change)(Files& files, const std::string& original, const std::string& rewritten);
    };
    const Case cases[] = {
        {"parameter file gone beside a part copy",
         [](Files& f, const std::string&, const std::string& r) {
             f.erase(parameter_file);
             f[rewrite_copy] = r.substr(0, r.size() / 2);
         }},
        {"a record missing from the parameter file",
         [](Files& f, const std::string& o, const std::string&) {
             f[parameter_file] = o.substr(o.find('\n') + 1);
         }},
        {"staged module deleted before its copy",
         [](Files& f, const std::string&, const std::string&) {
             f.erase("C:\\SUITE\\_TMP\\MORVAK02.EXE");
         }},
        {"rewritten while the module is still staged",
         [](Files& f, const std::string&, const std::string& r) { f[parameter_file] = r; }},
        {"a stray file",
         [](Files& f, const std::string&, const std::string&) { f["C:\\SUITE\\STRAY.TXT"] = ""; }},
    };
    EXPECT_EQ(wrong_in_files_left(reference, reference.start), "");
    EXPECT_EQ(wrong_in_files_left(reference, reference.end), "");
    for (const Case& c : cases) {
        Files files = reference.start;
        c.change(files, original, rewritten);
        EXPECT_NE(wrong_in_files_left(reference, files), "") << c.what;
    }
}

void sweep_power_cuts(RunKind kind, const char* name) {
    const Reference reference = reference_run(kind);
    const std::vector<std::string> described = described_calls(reference.trace);
    const uint64_t calls = reference.calls.size();
    unsigned held = 0;
    for (uint64_t call = 1; call <= calls; ++call) {
        sim::Machine machine;
        prepare_run(machine, kind);
        machine.faults().cut_power_after(call);
        const sim::RunResult result = machine.run();
        const std::string what =
            "power cut after call " + std::to_string(call) + " (" + described[call - 1] + ")";
        const std::string wrong = wrong_in_files_left(reference, files_on_c(machine.fs()));
        EXPECT_TRUE(result.power_cut) << what;
        EXPECT_EQ(machine.faults().calls(), call) << what;
        EXPECT_EQ(wrong, "") << what;
        held += result.power_cut && machine.faults().calls() == call && wrong.empty();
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
    const Reference reference = reference_run(RunKind::plain);
    unsigned checks = 0;
    {
        sim::Machine machine;
        prepare_run(machine, RunKind::plain);
        (void)machine.run();
        checks = machine.keyboard_sim().check_points();
    }
    ASSERT_GT(checks, 0u);
    unsigned held = 0;
    for (unsigned check = 1; check <= checks; ++check) {
        sim::Machine machine;
        prepare_run(machine, RunKind::plain);
        machine.keyboard_sim().type_before_check(check, *sim::keys::named("ctrl+break"));
        const sim::RunResult result = machine.run();
        const Ending ending = ending_of(machine, result);
        const std::string what =
            "Ctrl+Break before check " + std::to_string(check) + "\n" + result.console;
        const std::string wrong = wrong_in_files_left(reference, files_on_c(machine.fs()));
        const bool stopped = ending == Ending{EndKind::break_stop, "", 0};
        EXPECT_TRUE(stopped) << what;
        EXPECT_EQ(machine.key_waits(), 1u) << what;
        EXPECT_EQ(wrong, "") << what;
        held += stopped && wrong.empty();
    }
    std::printf("break sweep: %u action checks, %u breaks, %u held\n", checks, checks, held);
    EXPECT_EQ(held, checks);
}

// Drive C with room for 0, 1, 2, ... more bytes, until the run has room for
// all it writes: each run ends in "Disk full" (a write-out stored fewer
// bytes than asked) or goes on to the main program; a copy of the command
// interpreter that finds no room fails on its own and the run goes on.
TEST(DiskFullSweep, ADiskThatFillsAfterEachNumberOfBytesStopsTheRunWithDiskFull) {
    const Reference reference = reference_run(RunKind::plain);
    unsigned runs = 0;
    unsigned held = 0;
    unsigned disk_full = 0;
    for (uint64_t room = 0;; ++room) {
        sim::Machine machine;
        prepare_run(machine, RunKind::plain);
        machine.fs().set_free_bytes('C', room);
        const sim::RunResult result = machine.run();
        const Ending ending = ending_of(machine, result);
        const std::string what = "room for " + std::to_string(room) + " bytes\n" + result.console;
        const std::string wrong =
            wrong_in_files_left(reference, files_on_c(machine.fs()), /*copies_may_fail=*/true);
        const bool fitting = ending == report("Disk full") || ending.kind == EndKind::hand_off;
        EXPECT_TRUE(fitting) << what;
        EXPECT_EQ(wrong, "") << what;
        ++runs;
        held += fitting && wrong.empty();
        disk_full += ending == report("Disk full");
        if (ending.kind == EndKind::hand_off && files_on_c(machine.fs()) == reference.end) break;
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
