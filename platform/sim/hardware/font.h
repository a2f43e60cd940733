#pragma once
// The 8x16 glyphs of the simulated VGA BIOS, generated at build time from a
// Debian console font: code page 737 (Greek), or code page 437 as a stock
// VGA BIOS draws it.
#include <cstdint>

namespace vorni::sim {

enum class FontPage : uint8_t { cp737, cp437 };

using Glyphs = uint8_t[256][16];
const Glyphs& font_8x16(FontPage page);

} // namespace vorni::sim
