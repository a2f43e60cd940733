#pragma once
// What the command line asked of a run that never happened: a --fail whose
// call never came, a --power-cut after the run's last call, a --key never
// typed. A rehearsal that did not rehearse what it was asked to must not
// pass for one.
#include <string>
#include <vector>

#include "platform/sim/faults.h"
#include "platform/sim/machine.h"
#include "tools/vorni_sim/options.h"

namespace vorni::tool {

// One line for each such option (without the "vorni-sim: " prefix), in the
// order the command line gave them. `faults` are the FaultIds the failures
// got, in the order of settings.failures.
std::vector<std::string> unfired_options(const SimSettings& settings, sim::Machine& machine,
                                         const std::vector<sim::FaultId>& faults,
                                         const sim::RunResult& result);

} // namespace vorni::tool
