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

void key_prompt() {
    write_console_line_end();
    write_console("Hit any key to return to system");
    for (unsigned turn = 0; turn < prompt_pause_turns; ++turn) asm volatile("");
    dos_flush_and_wait_key();
    dos_flush_keys();
    write_console_line_end();
}

// What every end gives back, in order; `after_stop` shows the key prompt
// there, and a failure of the memory chain keeps the screen as it is.
void give_back(StopEnding ending, bool after_stop) {
    release(Held::text_files);
    close_printer();
    if (ending == StopEnding::prompt) {
        if (after_stop && standard_input_is_console() && standard_output_is_console()) key_prompt();
        release(Held::screen);
    }
    end_keyboard_watch();
    restore_ctrl_break();
    restore_start_vectors();
}
} // namespace

void register_release(Held what, Release step) {
    releases[static_cast<uint8_t>(what)] = step;
}

void release_all() {
    give_back(StopEnding::prompt, false);
}

void close_down(StopEnding ending, uint8_t exit_code) {
    give_back(ending, true);
    dos_end_process(exit_code);
}

} // namespace vorni
