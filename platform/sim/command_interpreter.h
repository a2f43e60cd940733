#pragma once
// The simulated PC's command interpreter: what COMMAND.COM does with a
// "/C copy SOURCE [TARGET]" or "/C del PATTERN" tail, split into words and
// switches as the DOS interpreters split it, a directory as COPY's source
// or DEL's argument standing for its files, with DOS's wildcard rules,
// printing MS-DOS's texts ("        1 file(s) copied", "File not found",
// ...) to standard output: into the file it is redirected to, or onto the
// screen through the BIOS teletype, moving the system cursor. A DEL of all
// files of a directory asks first and reads its answer from standard input
// (a redirected file, or the keys in the BIOS's buffer), as FreeCOM does. Any
// other command gets "Bad command or file name"; a tail without /C starts
// nothing and ends at once.
#include <cstdint>

#include "platform/sim/program_registry.h"

namespace vorni::sim {

uint8_t run_command_interpreter(Machine& machine, const ProgramStart& start);

} // namespace vorni::sim
