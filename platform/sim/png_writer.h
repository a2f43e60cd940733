#pragma once
// Pictures of the simulated screen as PNG files (libpng).
#include <optional>
#include <string>

#include "platform/sim/hardware/vga.h"

namespace vorni::sim {

// The picture as the bytes of an 8-bit RGB PNG file; nothing when libpng
// cannot make it.
std::optional<std::string> png_bytes(const Picture& picture);

} // namespace vorni::sim
