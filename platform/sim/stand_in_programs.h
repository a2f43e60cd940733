#pragma once
// Host stand-ins for the DOS probe programs, found by the tag their files
// carry, so that one scenario tree runs on the simulated PC and on DOS.
#include <string_view>

#include "platform/sim/program_registry.h"

namespace vorni::sim {

// The stand-in main program (tests/dos/main_probe.cpp): appends to the file
// PROBE_LOG names (default \MAINPROB.TXT on the current drive) what it was
// started with, in the probe's format, and ends with the exit code
// PROBE_EXIT gives (decimal, default 0).
inline constexpr std::string_view main_stand_in_tag = "MAINPROB";
uint8_t run_main_stand_in(Machine& machine, const ProgramStart& start);

// A program that only ends, with the code after "EXIT=" in its file.
inline constexpr std::string_view exit_stand_in_tag = "EXIT";
uint8_t run_exit_stand_in(Machine& machine, const ProgramStart& start);

// A program that writes AX on entry and its two control blocks to standard
// output ("ax=0000 fcb1=<hex> fcb2=<hex>", as tests/dos/make_stand_in.py's
// "blocks" program does on DOS) and ends with the code after "BLOCKS=".
inline constexpr std::string_view blocks_stand_in_tag = "BLOCKS";
uint8_t run_blocks_stand_in(Machine& machine, const ProgramStart& start);

} // namespace vorni::sim
