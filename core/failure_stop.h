#pragma once
// The one way a failure ends the run. Every layer of the program ends the run
// through it, the texts of core among them, so it is declared here, below
// them all; the program's run-time defines it (runtime/stops.cpp), as the
// backends define the platform's services.
#include "core/messages.h"

namespace vorni {

// Reports `message` at the place of the action under way (action_check.h),
// the call site of the operation that failed, and ends the process with exit
// code 255 after the close-down. The memory-chain conditions are reported as
// their text alone, without prompt or screen restore.
[[noreturn]] void failure_stop(Message message);

} // namespace vorni
