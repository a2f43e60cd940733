#pragma once
// The requests that the keyboard watch raises from inside the keyboard
// interrupt; action_check takes them between two actions of the run.
#include <cstdint>

namespace vorni {

enum class KeyRequest : uint8_t {
    printer_echo_toggle = 0x01,
    pause_toggle = 0x02,
    break_run = 0x04,
};

// Safe to call from an interrupt handler: it only sets a flag.
void raise_key_request(KeyRequest request);

// Whether the run is held by a pause (read by the keyboard watch's key table).
bool run_paused();

// Whether printer echo is on (off at start; each Ctrl+PrtSc switches it).
bool printer_echo_on();

} // namespace vorni
