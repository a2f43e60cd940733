#include "upgrade/locations.h"

#include <cstddef>
#include <cstdint>

#include "params/text_file.h"
#include "runtime/action_check.h"
#include "upgrade/release.h"

namespace vorni {

Locations read_locations() {
    Locations where;
    where.base_path = read_first_field(constant_text(release::location_file));

    // The directory strings, by their offsets in the record (a byte each
    // rather than a member pointer of four), and their five-character
    // suffixes, in the same order.
    static constexpr uint8_t directories[] = {
        offsetof(Locations, dat_dir), offsetof(Locations, bak_dir), offsetof(Locations, tmp_dir),
        offsetof(Locations, txt_dir), offsetof(Locations, dwg_dir), offsetof(Locations, vel_dir),
        offsetof(Locations, man_dir), offsetof(Locations, bat_dir),
    };
    constexpr uint8_t suffix_chars = 5;
    static constexpr char suffixes[] = "_dat\\_bak\\_tmp\\_txt\\_dwg\\_vel\\_man\\_bat\\";
    static_assert(sizeof suffixes - 1 == suffix_chars * sizeof directories);
    for (uint8_t i = 0; i < sizeof directories; ++i)
        act([&] {
            *reinterpret_cast<Text*>(reinterpret_cast<uint8_t*>(&where) + directories[i]) =
                join(where.base_path, Text(suffixes + i * suffix_chars, suffix_chars));
        });
    return where;
}

} // namespace vorni
