#pragma once
// Printer echo: while it is on (each Ctrl+PrtSc switches it), every character
// that print_line draws and every line end also go to the first printer.
#include <cstdint>

namespace vorni {

// When printer echo is on, writes the `count` bytes at `bytes` to LPT1,
// opening the printer through DOS on its first use (for writing, in raw
// mode). A printer that cannot be opened or written ends the run with
// "Device unavailable"; what DOS reports as a critical error (not ready, out
// of paper, write fault) ends it through the critical-error handler.
void echo_to_printer(const uint8_t* bytes, uint16_t count);

// When printer echo is on, writes a line end (CR LF) to LPT1 as above.
void echo_line_end_to_printer();

// Closes LPT1 if echo opened it (at every end of the program), so that the main program of the
// hand-off does not inherit the handle. Errors of the close are ignored: the
// printer has taken every byte written.
void close_printer();

} // namespace vorni
