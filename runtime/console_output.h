#pragma once
// Writing to standard output one character at a time through DOS's direct
// console output (INT 21h AH=06h), as the stop reports and prompts do.

namespace vorni {

void write_console(const char* bytes);
void write_console_line_end();

} // namespace vorni
