#include "upgrade/upgrade_run.h"

#include "install/hand_off.h"
#include "install/install_steps.h"
#include "params/parameter_operations.h"
#include "params/text_file.h"
#include "runtime/action_check.h"
#include "screen/fade.h"
#include "screen/screen.h"
#include "upgrade/locations.h"
#include "upgrade/release.h"

namespace vorni {

namespace {
// The first field of a file, which is all the run reads of it.
Text read_first_field(Text name) {
    TextFile file;
    open_text_file(file, name, TextFileMode::read);
    Text field = act([&] { return read_field(file); });
    close_text_file(file);
    return field;
}
} // namespace

void upgrade_run() {
    act(open_screen);
    act([] { fade_in(text(release::start_message)); });
    const Locations where = act(read_locations);
    act([&] { install_module(where.base_path, where.tmp_dir, text(release::module_name)); });
    act([&] {
        add_parameter(where.dat_dir, text(release::new_parameter_key),
                      text(release::new_parameter_value), text(release::new_parameter_description));
    });
    act([&] { finish_upgrade(where); });
    __builtin_unreachable();
}

void finish_upgrade(const Locations& where) {
    Text new_version =
        act([&] { return read_first_field(join(where.tmp_dir, text(release::version_file))); });
    act([&] {
        set_parameter(where.dat_dir, where.tmp_dir, text(release::version_key), new_version);
    });
    Text archive_dir;
    act([&] { get_parameter(where.dat_dir, text(release::archive_directory_key), archive_dir); });
    act([&] { purge_archives(archive_dir); });
    print_line(Text());
    print_line(text(release::end_message));
    act(fade_out);
    act(remove_own_files);
    act([&] { hand_off(join(where.base_path, text(release::main_program))); });
    __builtin_unreachable();
}

} // namespace vorni
