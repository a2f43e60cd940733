/*
 * Gathers requests as bits in one pending byte, which take_key_requests later empties and applies
 * to the pause and echo states.
 */
#include "runtime/key_requests.h"

#include "core/program_state.h"

namespace vorni {

namespace {
struct RequestState {
    volatile uint8_t pending; // KeyRequest bits, written by the keyboard interrupt
    bool paused;
    bool printer_echo;
};
VORNI_PROGRAM_STATE RequestState state;

uint8_t bit(KeyRequest request) {
    return static_cast<uint8_t>(request);
}
} // namespace

void raise_key_requests(uint8_t requests) {
    // Equal requests merge until they are taken: two pause toggles before one take switch the
    // pause once.
    __atomic_fetch_or(&state.pending, requests, __ATOMIC_SEQ_CST);
}

RunState take_key_requests() {
    // Read and cleared in one step; a request raised between two separate steps would be lost.
    uint8_t taken = __atomic_exchange_n(&state.pending, uint8_t(0), __ATOMIC_SEQ_CST);
    if (taken & bit(KeyRequest::printer_echo_toggle)) state.printer_echo = !state.printer_echo;
    if (taken & bit(KeyRequest::pause_toggle)) state.paused = !state.paused;
    if (taken & bit(KeyRequest::break_run)) {
        state.paused = false;
        return RunState::breaking;
    }
    return state.paused ? RunState::paused : RunState::going_on;
}

bool run_paused() {
    return state.paused;
}

bool printer_echo_on() {
    return state.printer_echo;
}

} // namespace vorni
