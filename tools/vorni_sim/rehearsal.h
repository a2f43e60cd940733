#pragma once
// One rehearsal as vorni-sim runs it: the drives' trees loaded and checked,
// the outputs opened, the simulated PC set up as the settings ask, the run,
// its outputs, and then the run's changes listed (a dry run) or written
// back; last, what the command line asked for that never happened.
#include <cstdio>
#include <functional>

#include "platform/sim/machine.h"
#include "tools/vorni_sim/options.h"

namespace vorni::tool {

// vorni-sim's own exit codes, beside the program's.
inline constexpr int exit_unfired = 123;   // an option asked for what never happened
inline constexpr int exit_power_cut = 124; // --power-cut stopped the run dead
inline constexpr int exit_failure = 125;   // vorni-sim could not run or write back

struct Streams {
    std::FILE* out = stdout; // what the console showed
    std::FILE* err = stderr; // vorni-sim's own words and the list of changes
};

// Runs the program on the machine set up for it; vorni-sim's is
// Machine::run, a test's may run anything in its place.
using RunProgram = std::function<sim::RunResult(sim::Machine&)>;

// The exit code: 125 before 123 before 124 before the program's own.
int rehearse(const SimSettings& settings, const RunProgram& run_program, Streams streams = {});

} // namespace vorni::tool
