#pragma once
// The background fade: palette colour 0, the colour of every background
// pixel of the graphics screen, ramped through 32 colours written straight
// into the VGA DAC, one per step of the DOS clock (about 55 ms).

#include "core/text.h"

namespace vorni {

// Raises colour 0 from (1, 0, 0) to (63, 37, 37), then prints an empty line
// and `message`, the release's start message. Needs the screen of
// open_screen.
void fade_in(Text message);
// Lowers colour 0 from (62, 37, 37) to black. Prints nothing.
void fade_out();

} // namespace vorni
