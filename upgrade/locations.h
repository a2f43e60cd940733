#pragma once
// The nine directory strings through which every step finds the suite. Empty
// at start, written once by read_locations, only read afterwards.
#include "core/text.h"

namespace vorni {

extern Text base_path;
extern Text dat_dir;
extern Text bak_dir;
extern Text tmp_dir;
extern Text txt_dir;
extern Text dwg_dir;
extern Text vel_dir;
extern Text man_dir;
extern Text bat_dir;

// Reads the base path, the first field of "path.dat" in the current
// directory, and forms the eight directory strings from it by plain
// concatenation ("_dat\" and the like): nothing is added or removed.
void read_locations();

} // namespace vorni
