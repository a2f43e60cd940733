#include "upgrade/locations.h"

#include "params/text_file.h"
#include "runtime/action_check.h"
#include "upgrade/release.h"

namespace vorni {

Locations read_locations() {
    Locations where;
    where.base_path = read_first_field(constant_text(release::location_file));

    // Each directory string and its suffix, side by side.
    static constexpr Text Locations::*directories[] = {
        &Locations::dat_dir, &Locations::bak_dir, &Locations::tmp_dir, &Locations::txt_dir,
        &Locations::dwg_dir, &Locations::vel_dir, &Locations::man_dir, &Locations::bat_dir,
    };
    static constexpr char suffixes[][6] = {"_dat\\", "_bak\\", "_tmp\\", "_txt\\",
                                           "_dwg\\", "_vel\\", "_man\\", "_bat\\"};
    static_assert(sizeof suffixes / sizeof suffixes[0] ==
                  sizeof directories / sizeof directories[0]);
    for (uint8_t i = 0; i < sizeof suffixes / sizeof suffixes[0]; ++i)
        act([&] { where.*directories[i] = join(where.base_path, constant_text(suffixes[i])); });
    return where;
}

} // namespace vorni
