#pragma once
// Whether standard input and standard output are the console, noted once at
// start-up: the key prompt needs both, and a redirected standard output gets
// the printed lines as text.

namespace vorni {

bool standard_input_is_console();
bool standard_output_is_console();

// Tests handles 0 and 1 (INT 21h AX=4400h): each must be a character device
// that DOS marks as console input or console output.
void note_console_state();

} // namespace vorni
