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
    TextFile file;
    open_text_file(file, text(release::location_file), TextFileMode::read);
    where.base_path = act([&] { return read_field(file); });
    close_text_file(file);

    const DirectoryString strings[] = {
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
