#pragma once
// The requests that the keyboard watch raises from inside the keyboard
// interrupt, and the states they switch: the pause and printer echo. The
// action check takes them between two actions of the run.
#include <cstdint>

namespace vorni {

enum class KeyRequest : uint8_t {
    printer_echo_toggle = 0x01,
    pause_toggle = 0x02,
    break_run = 0x04,
};

// Raises the requests whose KeyRequest bits are set in `requests`. Safe to
// call from an interrupt handler: it only sets flags.
void raise_key_requests(uint8_t requests);

// What the run is to do after the requests taken: go on, wait while paused,
// or end with a break.
enum class RunState : uint8_t { going_on, paused, breaking };

// Takes the pending requests in their fixed order: printer echo, pause,
// break. A break ends a pause too.
RunState take_key_requests();

// Whether the run is held by a pause (read by the keyboard watch's key table).
bool run_paused();

// Whether printer echo is on (off at start; each Ctrl+PrtSc switches it).
bool printer_echo_on();

} // namespace vorni
