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
    bool break_taken = take_key_requests();
    while (run_paused() && !break_taken) {
        keyboard_idle();
        break_taken = take_key_requests();
    }
    if (break_taken) break_stop();
}

} // namespace vorni
