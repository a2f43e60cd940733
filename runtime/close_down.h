#pragma once
// Giving back what the program holds of the machine at each of its ends: the
// open text files, the printer, the screen, the keyboard watch, DOS's
// Ctrl-Break setting and the vectors found at start. The layers above this
// one register how to give back what they hold when they take it, so that
// the close-down undoes it without knowing them.
#include <cstdint>

namespace vorni {

// What the layers above hold, each given back by the function registered for
// it: the text files first, the screen after the key prompt.
enum class Held : uint8_t { text_files, screen };
void register_release(Held what, void (*release)());

// Closes every open text file and the printer, puts the screen back, takes
// the keyboard watch out for good, puts back DOS's Ctrl-Break setting and the
// vectors found at start, and returns: the hand-off's release and that of
// the quiet end of start-up.
void release_all();

// How a stop closes down: with the key prompt (only when standard input and
// output are both the console) and the screen put back, or, after a failure
// of DOS's memory chain, with neither.
enum class StopEnding : uint8_t { prompt, text_alone };

// The close-down of a stop: what release_all gives back, with the key prompt
// after the files and the printer are closed, then the end of the process
// with `exit_code`.
[[noreturn]] void close_down(StopEnding ending, uint8_t exit_code);

} // namespace vorni
