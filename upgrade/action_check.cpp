#include "upgrade/action_check.h"

#include "core/program_state.h"
#include "platform/keyboard.h"
#include "upgrade/failure_stop.h"
#include "upgrade/key_requests.h"
#include "upgrade/keyboard_watch.h"

namespace vorni {

namespace {
struct CheckState {
    volatile uint8_t pending; // KeyRequest bits, written by the keyboard interrupt
    bool paused;
    bool printer_echo;
    CodePlace place;
};
VORNI_PROGRAM_STATE CheckState state;

uint8_t bit(KeyRequest request) {
    return static_cast<uint8_t>(request);
}

// Takes the pending requests in their fixed order; true when a break was taken.
bool take_requests() {
    uint8_t taken = __atomic_exchange_n(&state.pending, uint8_t(0), __ATOMIC_SEQ_CST);
    if (taken & bit(KeyRequest::printer_echo_toggle)) state.printer_echo = !state.printer_echo;
    if (taken & bit(KeyRequest::pause_toggle)) state.paused = !state.paused;
    if (taken & bit(KeyRequest::break_run)) {
        state.paused = false;
        return true;
    }
    return false;
}
} // namespace

void raise_key_request(KeyRequest request) {
    __atomic_fetch_or(&state.pending, bit(request), __ATOMIC_SEQ_CST);
}

bool run_paused() {
    return state.paused;
}

bool printer_echo_on() {
    return state.printer_echo;
}

CodePlace current_action_place() {
    return state.place;
}

void action_check(CodePlace where) {
    state.place = where;
    put_in_keyboard_watch_if_enabled();
    keyboard_check_point();
    bool break_taken = take_requests();
    while (state.paused && !break_taken) {
        keyboard_idle();
        break_taken = take_requests();
    }
    if (break_taken) break_stop();
}

} // namespace vorni
