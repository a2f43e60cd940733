#include "upgrade/locations.h"

#include "params/text_file.h"
#include "runtime/action_check.h"
#include "upgrade/release.h"

namespace vorni {

Locations read_locations() {
    Locations where;
    where.base_path = read_first_field(constant_text(release::location_file));

    // The directory strings and their five-character suffixes, in the same order.
    static constexpr Text Locations::*directories[] = {
        &Locations::dat_dir, &Locations::bak_dir, &Locations::tmp_dir, &Locations::txt_dir,
        &Locations::dwg_dir, &Locations::vel_dir, &Locations::man_dir, &Locations::bat_dir,
    };
    constexpr uint8_t suffix_chars = 5;
    static constexpr char suffixes[] = "_dat\\_bak\\_tmp\\_txt\\_dwg\\_vel\\_man\\_bat\\";
    static_assert(sizeof suffixes - 1 == suffix_chars * sizeof directories / sizeof directories[0]);
    for (uint8_t i = 0; i < sizeof directories / sizeof directories[0]; ++i)
        act([&] {
            where.*directories[i] =
                join(where.base_path, Text(suffixes + i * suffix_chars, suffix_chars));
        });
    return where;
}

} // namespace vorni
