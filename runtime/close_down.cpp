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

// What give_back is to do besides closing the files and the printer; one
// argument rather than two flags, as the ends call it with constants.
constexpr uint8_t with_prompt = 1;
constexpr uint8_t with_screen = 2;

// What every end gives back, in order, with the key prompt (when asked for)
// after the files and the printer are closed and the screen (unless kept as
// it is) after it.
void give_back(uint8_t parts) {
    release(Held::text_files);
    close_printer();
    if ((parts & with_prompt) && standard_input_is_console() && standard_output_is_console())
        key_prompt();
    if (parts & with_screen) release(Held::screen);
    end_keyboard_watch();
    restore_ctrl_break();
    restore_start_vectors();
}
} // namespace

void register_release(Held what, Release step) {
    releases[static_cast<uint8_t>(what)] = step;
}

void release_all() {
    give_back(with_screen);
}

void close_down(StopEnding ending, uint8_t exit_code) {
    give_back(ending == StopEnding::prompt ? with_prompt | with_screen : 0);
    dos_end_process(exit_code);
}

} // namespace vorni
