// program_main, the program's entry (platform/process.h): the start-up checks
// and set-up, then the upgrade run.
#include "platform/process.h"
#include "runtime/console_output.h"
#include "runtime/console_state.h"
#include "runtime/handlers.h"
#include "runtime/keyboard_watch.h"
#include "runtime/memory_block.h"
#include "screen/screen.h"
#include "upgrade/upgrade_run.h"

namespace vorni {

namespace {
// Below DOS 2.0 the program ends without a word; up to 2.09 it says why.
void check_dos_version() {
    DosVersion version = dos_version();
    if (version.major < 2) dos_end_process(0);
    if (version.major == 2 && version.minor < 10) {
        write_console("\r\nrun-time error R6004\r\n- DOS 2.10 or later required");
        dos_end_process(255);
    }
}
} // namespace

void program_main() {
    check_dos_version();
    take_data_memory();
    replace_ctrl_c_handler();
    record_and_install_handlers();
    record_screen();
    grow_program_block();
    note_console_state();
    record_ctrl_break_and_switch_off();
    enable_keyboard_watch();
    require_string_space_room();
    upgrade_run();
}

} // namespace vorni
