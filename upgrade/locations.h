#pragma once
// The location step: where the suite lies, read from "path.dat".
#include "core/locations.h"

namespace vorni {

// Reads the base path, the first field of "path.dat" in the current
// directory, and forms the eight directory strings from it by plain
// concatenation ("_dat\" and the like): nothing is added or removed.
Locations read_locations();

} // namespace vorni
