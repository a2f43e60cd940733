#pragma once
// The nine directory strings through which the steps find the suite: the
// base path, the first field of "path.dat", and each of the eight suite
// directories formed from it by plain concatenation ("_dat\" and the like).
// read_locations (upgrade/locations.h) makes them once; the run hands each
// operation the ones it needs.
#include "core/text.h"

namespace vorni {

struct Locations {
    Text base_path;
    Text dat_dir;
    Text bak_dir;
    Text tmp_dir;
    Text txt_dir;
    Text dwg_dir;
    Text vel_dir;
    Text man_dir;
    Text bat_dir;
};

} // namespace vorni
