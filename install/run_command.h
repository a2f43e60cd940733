#pragma once
// The one way a DOS command line is run: handed to the command interpreter,
// which owns the machine until it ends.
#include <cstdint>

#include "core/text.h"
#include "platform/programs.h"

namespace vorni {

// The longest line whose tail, "/C " and the line and its carriage return,
// fits the process header (PSP:81h to PSP:FFh). One more character puts the
// carriage return past the header: DOSBox then drops the line's last
// character and FreeCOM refuses the line.
inline constexpr uint16_t command_line_limit = 123;

// Runs `line` through the interpreter named by "COMSPEC=" (else
// "\COMMAND.COM") and returns when it has ended, whatever it did. A line over
// 123 characters ends the run with "Illegal function call" before anything
// else; an interpreter DOS cannot start ends it with "Out of memory" (DOS
// error 8) or "Illegal function call", after the program's state is whole
// again. While the interpreter runs it owns the machine: the memory the data
// does not occupy, the user's Ctrl-Break setting, DOS's vectors and the
// system cursor at the print position.
void run_command(Text line);

// Ends the run with "Illegal function call" when `line` is longer than
// command_line_limit: the first step of run_command, and of a line that may
// be left out (install_steps.cpp), so that its limit holds either way.
void require_command_line_fits(Text line);

namespace detail {
// "/C " and the line, counted by the length byte, then a carriage return; an
// empty line gives an empty tail (length 0, the carriage return alone).
CommandTail command_tail(Text line);
} // namespace detail

} // namespace vorni
