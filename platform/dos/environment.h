#pragma once
// The program's environment block (PSP:2Ch) set aside while a child runs.
#include <cstdint>

namespace vorni::dos {

inline constexpr uint16_t psp_environment = 0x2C;

// A block DOS gave more room than its strings and the program's name need
// (DOSBox-X gives every program at least 1,200 bytes) is held twice while a
// child runs: this program's, and the child's copy above this program. So
// its content goes to a copy at the end of the program's own block, grown by
// that much, PSP:2Ch names the copy and the block is freed: the child's copy
// fits where it was. The program sizes its own block again when it takes
// its memory back. False when the block stays (no room to win, or DOS
// refused).
extern "C" bool vorni_set_environment_aside();

// After the child: the content back into a block of the old size (DOS gives
// the first that fits, where the block was), which PSP:2Ch then names. False
// when DOS has no such block; the environment then stays in the copy.
extern "C" bool vorni_put_environment_back();

} // namespace vorni::dos
