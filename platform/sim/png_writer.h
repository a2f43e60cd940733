#pragma once
// Pictures of the simulated screen as PNG files (libpng).
#include <filesystem>

#include "platform/sim/vga.h"

namespace vorni::sim {

// Writes the picture as an 8-bit RGB PNG; false when the file cannot be
// written.
bool write_png(const Picture& picture, const std::filesystem::path& file);

} // namespace vorni::sim
