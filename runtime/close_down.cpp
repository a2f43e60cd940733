#include "runtime/close_down.h"

#include "core/program_state.h"
#include "platform/console.h"
#include "platform/process.h"
#include "runtime/console_output.h"
#include "runtime/console_state.h"
#include "runtime/handlers.h"
#include "runtime/keyboard_watch.h"
#include "runtime/printer_echo.h"

namespace vorni {

namespace {
constexpr unsigned prompt_pause_turns = 200u * 1000u;

using Release = void (*)();
VORNI_PROGRAM_STATE Release releases[2];

void release(Held what) {
    if (Release step = releases[static_cast<uint8_t>(what)]) step();
}

void release_files() {
    release(Held::text_files);
    close_printer();
}

void release_machine() {
    end_keyboard_watch();
    restore_ctrl_break();
    restore_start_vectors();
}

void key_prompt() {
    write_console_line_end();
    write_console("Hit any key to return to system");
    for (unsigned turn = 0; turn < prompt_pause_turns; ++turn) asm volatile("");
    dos_flush_and_wait_key();
    dos_flush_keys();
    write_console_line_end();
}
} // namespace

void register_release(Held what, Release step) {
    releases[static_cast<uint8_t>(what)] = step;
}

void release_all() {
    release_files();
    release(Held::screen);
    release_machine();
}

void close_down(StopEnding ending, uint8_t exit_code) {
    release_files();
    if (ending == StopEnding::prompt) {
        if (standard_input_is_console() && standard_output_is_console()) key_prompt();
        release(Held::screen);
    }
    release_machine();
    dos_end_process(exit_code);
}

} // namespace vorni
