#include "upgrade/action_check.h"

#include "core/program_state.h"
#include "platform/keyboard.h"
#include "upgrade/failure_stop.h"
#include "upgrade/key_requests.h"
#include "upgrade/keyboard_watch.h"

namespace vorni {

namespace {
// The places of the actions under way, outermost first. The run nests them
// three deep; an action nested deeper than this is reported at the deepest
// place kept.
constexpr uint8_t kept_places = 8;

struct CheckState {
    volatile uint8_t pending; // KeyRequest bits, written by the keyboard interrupt
    bool paused;
    bool printer_echo;
    uint8_t depth; // actions under way
    CodePlace places[kept_places];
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
    if (state.depth == 0) return CodePlace();
    return state.places[(state.depth < kept_places ? state.depth : kept_places) - 1];
}

void end_action() {
    --state.depth;
}

void begin_action(CodePlace where) {
    if (state.depth < kept_places) state.places[state.depth] = where;
    ++state.depth;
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
