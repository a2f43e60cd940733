#pragma once
// The program's screen: a 640x480 16-colour graphics screen with an 80x30
// text grid, the running print position on it, and the display found at
// start, which every end of the program puts back.
#include "core/code_place.h"
#include "core/text.h"

namespace vorni {

// Records the display state found at start (mode, kind, columns, rows,
// page, cursor shape). Changes nothing on the display.
void record_screen();

// Checks for a VGA-class display offering mode 12h (else the failure stop
// with "Illegal function call", the display untouched), then sets up the
// graphics screen, its palette and the print position at row 1, column 1.
// A display already in mode 12h is left as it is. Registers restore_screen
// as the screen's release at every end of the program (runtime/close_down.h).
void open_screen();

// Writes `text` (code page 737) at the print position in colour 15 and ends
// the line; a text that does not fit the rest of the line starts on the next
// one. With standard output redirected the bytes and CR LF go there instead
// and nothing is drawn. With printer echo on, every character and line end
// drawn also goes to the printer. One action, at `where` (its call site):
// never fails on its own.
void print_line(Text text, CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE()));

// Places the system cursor at the print position, where a DOS command's
// output is to start.
void release_screen();
// Takes the system cursor as the print position after a command; a cursor
// on row 30 makes a line end first.
void reclaim_screen();

// Puts the display back into the state found at start, if the program used
// the screen. Never fails.
void restore_screen();

} // namespace vorni
