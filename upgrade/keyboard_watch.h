#pragma once
// The keyboard watch: a handler in the keyboard interrupt that notes Ctrl+Break,
// the Pause key and Ctrl+PrtSc as requests for action_check and decides for
// every byte the keyboard sends whether it goes on to the BIOS. It is enabled
// at start-up, put in at the first action check, taken out and put back
// around each command and taken out for good when the program closes down.
#include <cstdint>

namespace vorni {

// Enables the watch (it goes in at the next action check) and, under DOS 3 or
// later, notes once whether a network is installed (INT 2Ah AH=00h).
void enable_keyboard_watch();

// Puts the watch in if it is enabled and not in: the first step of every
// action check.
void put_in_keyboard_watch_if_enabled();

// Whether the watch is in its vector now.
bool keyboard_watch_in();
// Puts the program's handler into the keyboard intercept (INT 15h AH=4Fh)
// when DOS is 3.30 or later and the BIOS says its keyboard interrupt calls
// the intercept, else into the keyboard interrupt (INT 09h), keeping the
// vector found there. The choice is made once, at the first put in.
void put_in_keyboard_watch();
// Puts back the vector found when the watch was put in; nothing when it is out.
void take_out_keyboard_watch();
// Takes the watch out for good: no later action check puts it back.
void end_keyboard_watch();

namespace detail {

// What the watch does with one byte from the keyboard.
struct KeyVerdict {
    bool goes_on = false; // passed to the BIOS; otherwise swallowed
    uint8_t requests = 0; // KeyRequest bits to raise
    friend bool operator==(KeyVerdict, KeyVerdict) = default;
};

// The key table: the verdict on `scan_byte` (bit 7 set for a release) with
// the BIOS shift flags `shift_flags`, in the running or the paused state. The
// Ctrl combinations act on presses; the prefix and controller bytes that are
// no key (E0h, E1h, 00h, FAh, FEh, FFh) always go on and raise nothing.
// `in_pause_key` says that the byte is one of the two after an E1h prefix:
// the Pause key sends E1h 1Dh 45h, Ctrl with Num Lock, and its 45h counts as
// that even where the BIOS does not take the 1Dh after E1h as Ctrl.
KeyVerdict judge_key(uint8_t scan_byte, uint8_t shift_flags, bool paused, bool network_present,
                     bool in_pause_key);

// Follows the keyboard's bytes to tell the two that come after an E1h prefix.
class PauseKeyBytes {
  public:
    // Takes the next byte: true when it is one of the two after E1h.
    bool take(uint8_t scan_byte);

  private:
    uint8_t left_ = 0;
};

} // namespace detail

} // namespace vorni
