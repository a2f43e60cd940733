#pragma once
// Console services of DOS (INT 21h).
#include <cstdint>

namespace vorni {

// INT 21h AH=06h, DL=byte: direct console output to standard output.
void dos_direct_console_output(uint8_t byte);
// INT 21h AX=0C00h: discard every key waiting in the keyboard buffer.
void dos_flush_keys();
// INT 21h AX=0C07h: discard waiting keys, then wait for one key without echo.
void dos_flush_and_wait_key();

} // namespace vorni
