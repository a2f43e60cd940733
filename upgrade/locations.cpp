#include "upgrade/locations.h"

#include "params/text_file.h"
#include "runtime/action_check.h"
#include "upgrade/release.h"

namespace vorni {

namespace {
struct DirectoryString {
    Text Locations::*text;
    const char* suffix;
};
} // namespace

Locations read_locations() {
    Locations where;
    where.base_path = read_first_field(text(release::location_file));

    static constexpr DirectoryString strings[] = {
        {&Locations::dat_dir, "_dat\\"}, {&Locations::bak_dir, "_bak\\"},
        {&Locations::tmp_dir, "_tmp\\"}, {&Locations::txt_dir, "_txt\\"},
        {&Locations::dwg_dir, "_dwg\\"}, {&Locations::vel_dir, "_vel\\"},
        {&Locations::man_dir, "_man\\"}, {&Locations::bat_dir, "_bat\\"},
    };
    for (const DirectoryString& s : strings)
        act([&] { where.*s.text = join(where.base_path, text(s.suffix)); });
    return where;
}

} // namespace vorni
