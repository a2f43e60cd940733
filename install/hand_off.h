#pragma once
// The last step of the run: the suite's main program is started in this
// program's place, inside the same DOS process.
#include "core/text.h"

namespace vorni {

// Checks the program file (failures through the failure stop), gives up
// everything the upgrade program holds, then replaces it. Never returns.
[[noreturn]] void hand_off(Text path);

} // namespace vorni
