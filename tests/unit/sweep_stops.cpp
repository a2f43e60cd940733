// The sweeps of the two other ways a run stops part-way: the power cut
// after each DOS call of the sample suite's whole upgrade (the machine stops
// dead, nothing closed), and Ctrl+Break before each action check (the break
// stop). Each must leave a state that a stopped run may leave, with no
// record of the parameter file lost.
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

TEST(PowerCutSweep, AfterEveryCallOfTheUpgradeTheFilesAreAStateItMayLeave) {
    const Reference reference = reference_run(RunKind::plain);
    const std::vector<std::string> described = described_calls(reference.trace);
    const uint64_t calls = reference.calls.size();
    unsigned held = 0;
    for (uint64_t call = 1; call <= calls; ++call) {
        sim::Machine machine;
        prepare_run(machine, RunKind::plain);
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
    std::printf("power-cut sweep: %llu calls, %llu cuts, %u held\n",
                static_cast<unsigned long long>(calls), static_cast<unsigned long long>(calls),
                held);
    EXPECT_EQ(held, calls);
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

} // namespace
} // namespace vorni::test::sweep
