#pragma once
// The BIOS's keyboard interrupt of the simulated PC: what it does with each
// byte from the keyboard that reaches it. It keeps the state a PC BIOS keeps
// in its data area: the shift flags (0040h:0017h, 0040h:0018h), the
// enhanced-keyboard flags with the marks of a prefix byte just taken
// (0040h:0096h: bit 0 after E1h, bit 1 after E0h), and it puts the words of
// the keys it translates into the keyboard buffer.
//
// Two BIOSes are modelled, as measured by tests/dos/key_scripts.cpp: DOSBox
// 0.74's and SeaBIOS's (qemu's, under FreeDOS). They agree on the prefixes
// of the Pause key (the E1h mark lasts over the 1Dh and 9Dh that follow it)
// and of the grey keys, and differ in the details below.
#include <cstdint>

#include "platform/sim/hardware/key_buffer.h"

namespace vorni::sim {

enum class BiosKind : uint8_t {
    // Lock keys toggle on their release; the E1h mark lasts until a 45h or
    // C5h; the Pause key holds the machine inside the keyboard interrupt
    // until the next key press, which goes nowhere; Ctrl is up only when both
    // Ctrl keys are; E0h 2Ah counts as Shift; the grey Ins toggles Insert on
    // its release; E0h 46h and E0h 37h are Scroll Lock and keypad *.
    dosbox,
    // Lock keys toggle on every press, typematic repeats too; the E1h mark
    // ends at the first byte after it that is not 1Dh or 9Dh; the Pause key
    // does nothing; either Ctrl's release lifts Ctrl; E0h 2Ah is ignored; the
    // release of E0h 46h is Ctrl+Break (the buffer emptied to one zero word,
    // INT 1Bh called); E0h 37h calls INT 05h.
    seabios,
};

class KeyboardBios {
  public:
    explicit KeyboardBios(BiosKind kind = BiosKind::dosbox) : kind_(kind) {}

    BiosKind kind() const { return kind_; }
    // The INT 09h work on one byte, after the keyboard intercept let it
    // through; the keys it translates go into `buffer`.
    void take(uint8_t byte, KeyBuffer& buffer);

    uint8_t flags_17() const { return flags_17_; }
    uint8_t flags_18() const { return flags_18_; }
    uint8_t flags_96() const { return flags_96_; }
    void set_flags_96(uint8_t flags) { flags_96_ = flags; }
    // The machine is held inside the keyboard interrupt by the Pause key.
    bool holding() const { return holding_; }
    unsigned ctrl_break_calls() const { return ctrl_break_calls_; }
    unsigned print_screen_calls() const { return print_screen_calls_; }

  private:
    void shift_key(bool press, uint8_t flag_17, uint8_t left_18, uint8_t right_96, bool right);
    void lock_key(bool press, uint8_t lock_17, uint8_t down_18);
    void translate(uint8_t key, bool extended, KeyBuffer& buffer) const;

    BiosKind kind_;
    uint8_t flags_17_ = 0;
    uint8_t flags_18_ = 0;
    uint8_t flags_96_ = 0x10; // a 101/102-key keyboard, as both BIOSes find
    bool holding_ = false;
    unsigned ctrl_break_calls_ = 0;
    unsigned print_screen_calls_ = 0;
};

} // namespace vorni::sim
