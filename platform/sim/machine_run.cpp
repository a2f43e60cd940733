// The whole program as the process: kept apart from the rest of the machine
// so that a test that runs only a layer of the logic links without it.
#include "platform/process.h"
#include "platform/sim/machine.h"

namespace vorni::sim {

RunResult Machine::run() {
    return run_process([] { program_main(); });
}

} // namespace vorni::sim
