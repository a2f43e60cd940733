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
KeyVerdict judge_key(uint8_t scan_byte, uint8_t shift_flags, bool paused, bool network_present);

// The keys behind the bytes. A key is its prefix, its press, its typematic
// repeats and its release, and reaches the BIOS whole or not at all:
// - a prefix byte always goes on, and the BIOS marks it (bios_prefix_marks);
//   the byte it prefixes is judged with it, and when the watch swallows that
//   byte the BIOS's marks are to be cleared, as the BIOS itself would have
//   on taking it;
// - the Pause key (E1h 1Dh 45h, released E1h 9Dh C5h) is Ctrl with Num Lock
//   whatever the BIOS's Ctrl flag says: its 1Dh and 9Dh go on (the BIOS
//   ignores them after E1h) and its 45h and C5h are always swallowed; the
//   Break key (E0h 46h, sent only with Ctrl down) is Ctrl with Scroll Lock;
// - a press is judged by the key table and raises its requests; its repeats
//   and its release go where the press went, and a repeat raises nothing;
//   a release raises what the table gives for it. A release whose press the
//   watch never saw goes on: the BIOS took that press.
class KeyTracker {
  public:
    KeyVerdict take(uint8_t scan_byte, uint8_t prefix_marks, uint8_t shift_flags, bool paused,
                    bool network_present);
    // Forgets every key: at put in, when presses may have gone by unseen.
    void clear();

  private:
    static constexpr int keys = 256; // the scan codes, and again after E0h
    // Two bits a key: down, and swallowed (its press went no further).
    static constexpr uint8_t key_down = 1;
    static constexpr uint8_t key_swallowed = 2;
    uint8_t state(uint8_t key) const { return (states_[key >> 2] >> ((key & 3) * 2)) & 3; }
    void set_state(uint8_t key, uint8_t bits);
    uint8_t states_[keys / 4] = {};
};

} // namespace detail

} // namespace vorni
