#include "runtime/stops.h"

#include "core/program_state.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "runtime/action_places.h"
#include "runtime/close_down.h"
#include "runtime/console_output.h"

namespace vorni {

namespace {
struct FailureState {
    CodePlace where;
    bool under_way;
};
VORNI_PROGRAM_STATE FailureState failure;

// The place as the address segment:offset, file id:line, in hexadecimal. A
// call of its own: its digits are off the stack for the close-down after it.
[[gnu::noinline]] void write_address(CodePlace where) {
    char digits[10];
    uint32_t value = uint32_t(where.file_id) << 16 | where.line;
    for (int i = 8; i >= 0; --i) {
        if (i == 4) {
            digits[i] = ':';
            continue;
        }
        const uint8_t digit = value & 0xF;
        digits[i] = char(digit < 10 ? '0' + digit : 'A' - 10 + digit);
        value >>= 4;
    }
    digits[9] = 0;
    write_console(digits);
}

void write_report(Message message, CodePlace where) {
    write_console_line_end();
    write_console(message_text(message));
    if (!is_memory_chain_message(message)) {
        write_console(" in line No line number in module VORNI040 at address ");
        write_address(where);
    }
    write_console_line_end();
}
} // namespace

void failure_stop(Message message) {
    set_critical_errors_abandoned(true);
    // A failure while the close-down writes out a file is reported at the place
    // of the first one.
    if (!failure.under_way) failure.where = current_action_place();
    failure.under_way = true;
    write_report(message, failure.where);
    close_down(is_memory_chain_message(message) ? StopEnding::text_alone : StopEnding::prompt, 255);
}

void break_stop() {
    set_critical_errors_abandoned(true);
    dos_flush_keys();
    write_console("*Break*");
    close_down(StopEnding::prompt, 0);
}

void end_start_up(Message message) {
    write_console_line_end();
    write_console(message_text(message));
    write_console_line_end();
    release_all();
    dos_end_process(0);
}

} // namespace vorni
