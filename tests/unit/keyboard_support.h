#pragma once
// Whole runs of the program on the simulated PC with the sample suite and
// keys typed on a script: what a run left (exit code, console, trace, the
// action checks it made), and a run without keys to compare it with.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace vorni::test {

inline std::filesystem::path sample_suite_dir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "sample-suite";
}

// A fresh machine holding the sample suite on drive C:, started in C:\SUITE.
inline void load_sample_suite(sim::Machine& machine) {
    machine.mount('C', sample_suite_dir());
    machine.set_current_drive('C');
    machine.set_current_directory('C', "\\SUITE");
}

struct KeyedRun {
    sim::RunResult result;
    std::vector<std::string> trace;
    std::vector<size_t> trace_before_check;
    unsigned checks = 0;
};

// Runs the program on a fresh machine with the sample suite; `prepare` types
// the keys and sets the machine up, `inspect` looks at it after the run.
inline KeyedRun keyed_run(
    const std::function<void(sim::Machine&)>& prepare,
    const std::function<void(sim::Machine&)>& inspect = [](sim::Machine&) {}) {
    sim::Machine machine;
    load_sample_suite(machine);
    prepare(machine);
    KeyedRun run;
    run.result = machine.run();
    run.trace = machine.trace().lines();
    run.trace_before_check = machine.keyboard_controller().trace_before_check();
    run.checks = machine.keyboard_controller().check_points();
    inspect(machine);
    return run;
}

// The same run with no key typed.
inline const KeyedRun& plain_run() {
    static const KeyedRun run = keyed_run([](sim::Machine&) {});
    return run;
}

inline const std::string break_and_prompt = "*Break*\r\nHit any key to return to system\r\n";

} // namespace vorni::test
