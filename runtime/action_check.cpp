#include "runtime/action_check.h"

#include "platform/keyboard.h"
#include "runtime/key_requests.h"
#include "runtime/keyboard_watch.h"
#include "runtime/stops.h"

namespace vorni {

void begin_action(CodePlace where) {
    enter_action_place(where);
    put_in_keyboard_watch_if_enabled();
    keyboard_check_point();
    // One call of take_key_requests, which the compiler then puts in line.
    for (;;) {
        const RunState state = take_key_requests();
        if (state == RunState::breaking) break_stop();
        if (state == RunState::going_on) return;
        keyboard_idle();
    }
}

} // namespace vorni
