#include "upgrade/locations.h"

#include "core/program_state.h"
#include "params/text_file.h"
#include "upgrade/action_check.h"
#include "upgrade/release.h"

namespace vorni {

VORNI_PROGRAM_STATE Text base_path;
VORNI_PROGRAM_STATE Text dat_dir;
VORNI_PROGRAM_STATE Text bak_dir;
VORNI_PROGRAM_STATE Text tmp_dir;
VORNI_PROGRAM_STATE Text txt_dir;
VORNI_PROGRAM_STATE Text dwg_dir;
VORNI_PROGRAM_STATE Text vel_dir;
VORNI_PROGRAM_STATE Text man_dir;
VORNI_PROGRAM_STATE Text bat_dir;

namespace {
struct DirectoryString {
    Text* text;
    const char* suffix;
};
} // namespace

void read_locations() {
    TextFile file;
    open_text_file(file, text(release::location_file), TextFileMode::read);
    base_path = act([&] { return read_field(file); });
    close_text_file(file);

    const DirectoryString strings[] = {
        {&dat_dir, "_dat\\"}, {&bak_dir, "_bak\\"}, {&tmp_dir, "_tmp\\"}, {&txt_dir, "_txt\\"},
        {&dwg_dir, "_dwg\\"}, {&vel_dir, "_vel\\"}, {&man_dir, "_man\\"}, {&bat_dir, "_bat\\"},
    };
    for (const DirectoryString& s : strings)
        act([&] { *s.text = join(base_path, text(s.suffix)); });
}

} // namespace vorni
