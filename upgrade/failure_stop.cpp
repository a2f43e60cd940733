#include "upgrade/failure_stop.h"

#include "core/program_state.h"
#include "params/text_file.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "screen/screen.h"
#include "upgrade/action_check.h"
#include "upgrade/console_output.h"
#include "upgrade/console_state.h"
#include "upgrade/handlers.h"
#include "upgrade/keyboard_watch.h"
#include "upgrade/printer_echo.h"

namespace vorni {

namespace {
constexpr char module_name[] = "VORNI040";
constexpr unsigned prompt_pause_turns = 200u * 1000u;

struct FailureState {
    Message message;
    CodePlace where;
    bool under_way;
};
VORNI_PROGRAM_STATE FailureState failure;

void write_hex4(uint16_t value) {
    char digits[5];
    for (int i = 3; i >= 0; --i) {
        digits[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    digits[4] = 0;
    write_console(digits);
}

void write_report(Message message, CodePlace where) {
    write_console_line_end();
    write_console(message_text(message));
    if (!is_memory_chain_message(message)) {
        write_console(" in ");
        write_console("line ");
        write_console("No line number in ");
        write_console("module ");
        write_console(module_name);
        write_console(" at address ");
        write_hex4(where.file_id);
        write_console(":");
        write_hex4(where.line);
    }
    write_console_line_end();
}

void key_prompt() {
    write_console_line_end();
    write_console("Hit any key to return to system");
    for (unsigned turn = 0; turn < prompt_pause_turns; ++turn) asm volatile("");
    dos_flush_and_wait_key();
    dos_flush_keys();
    write_console_line_end();
}

bool is_stop(EndKind kind) {
    return kind == EndKind::failure_stop || kind == EndKind::break_stop;
}
} // namespace

void failure_stop(Message message) {
    fail_further_critical_errors();
    // A failure while close_down writes out a file is reported at the place
    // of the first one.
    if (!failure.under_way) failure.where = current_action_place();
    failure.under_way = true;
    failure.message = message;
    write_report(message, failure.where);
    close_down(
        is_memory_chain_message(message) ? EndKind::memory_chain_stop : EndKind::failure_stop, 255);
    dos_end_process(255); // not reached: close_down ends the process after a stop
}

void break_stop() {
    fail_further_critical_errors();
    dos_flush_keys();
    write_console("*Break*");
    close_down(EndKind::break_stop, 0);
    dos_end_process(0);
}

void end_start_up(Message message) {
    write_console_line_end();
    write_console(message_text(message));
    write_console_line_end();
    close_down(EndKind::hand_off);
    dos_end_process(0);
}

void close_down(EndKind kind, uint8_t exit_code) {
    close_all_text_files();
    close_printer();
    if (is_stop(kind) && standard_input_is_console() && standard_output_is_console()) key_prompt();
    if (kind != EndKind::memory_chain_stop) restore_screen();
    end_keyboard_watch();
    restore_ctrl_break();
    restore_start_vectors();
    if (kind != EndKind::hand_off) dos_end_process(exit_code);
}

} // namespace vorni
