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

void upgrade_run() {
    act(open_screen);
    act([] { fade_in(constant_text(release::start_message)); });
    const Locations where = act(read_locations);
    act([&] { install_module(where.base_path, where.tmp_dir, constant_text(release::module_name)); });
    act([&] {
        add_parameter(where.dat_dir, constant_text(release::new_parameter_key),
                      constant_text(release::new_parameter_value), constant_text(release::new_parameter_description));
    });
    act_last([&] { finish_upgrade(where); });
}

void finish_upgrade(const Locations& where) {
    Text new_version =
        act([&] { return read_first_field(join(where.tmp_dir, constant_text(release::version_file))); });
    act([&] {
        set_parameter(where.dat_dir, where.tmp_dir, constant_text(release::version_key), new_version);
    });
    Text archive_dir;
    act([&] { get_parameter(where.dat_dir, constant_text(release::archive_directory_key), archive_dir); });
    act([&] { purge_archives(archive_dir); });
    print_line(Text());
    print_line(constant_text(release::end_message));
    act(fade_out);
    act(remove_own_files);
    act_last([&] { hand_off(join(where.base_path, constant_text(release::main_program))); });
}

} // namespace vorni
