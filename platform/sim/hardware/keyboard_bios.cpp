/*
 * Turns the bytes a PC keyboard sends into shift flags and buffered key words, as either of two
 * BIOSes does. A prefix byte only leaves a mark in flags_96_ for the bytes after it, so take must
 * get the bytes singly and in order. Modifier and lock keys change the flags through shift_key and
 * lock_key and yield no word; other presses go to translate, which settles on one shift state from
 * those flags and looks the word up in key_word.
 */
#include "platform/sim/hardware/keyboard_bios.h"

namespace vorni::sim {

namespace {
constexpr uint8_t released = 0x80;
constexpr uint8_t prefix_e0 = 0xE0;
constexpr uint8_t prefix_e1 = 0xE1;

// 0040h:0017h
constexpr uint8_t right_shift_17 = 0x01, left_shift_17 = 0x02, ctrl_17 = 0x04, alt_17 = 0x08;
constexpr uint8_t scroll_17 = 0x10, num_17 = 0x20, caps_17 = 0x40, insert_17 = 0x80;
// 0040h:0018h
constexpr uint8_t left_ctrl_18 = 0x01, left_alt_18 = 0x02, hold_18 = 0x08;
constexpr uint8_t scroll_down_18 = 0x10, num_down_18 = 0x20, caps_down_18 = 0x40;
constexpr uint8_t insert_down_18 = 0x80;
// 0040h:0096h
constexpr uint8_t last_e1_96 = 0x01, last_e0_96 = 0x02, right_ctrl_96 = 0x04, right_alt_96 = 0x08;

namespace scan {
constexpr uint8_t ctrl = 0x1D, left_shift = 0x2A, right_shift = 0x36, keypad_star = 0x37;
constexpr uint8_t alt = 0x38, caps_lock = 0x3A, num_lock = 0x45, scroll_lock = 0x46;
constexpr uint8_t keypad_first = 0x47, insert = 0x52, keypad_last = 0x53;
} // namespace scan

// The words of the keys of the US layout: the character the key gives
// without and with Shift, by scan code from 01h; 0 for no character.
constexpr char main_block[] = "\x1b"
                              "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
// Matches main_block position for position, since one index serves both. Tab is 0 here yet still
// gives a word with Shift, 0F00h, because only the unshifted character decides whether there is
// one.
constexpr char main_block_shifted[] = "\x1b"
                                      "!@#$%^&*()_+\b\0QWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";
constexpr uint8_t main_block_last = 0x35;
constexpr char keypad_shifted[] = "789-456+1230.";

// The order matters: key_word uses these values as indexes into its tables for keypad * and the
// function keys.
enum class Shift : uint8_t { none, shift, ctrl, alt };

// The word the BIOS puts into the buffer for a key press, or 0 for none.
uint16_t key_word(uint8_t key, Shift shift) {
    // The scan code fills the high byte and the character the low one: A (1Eh) gives 1E61h plain,
    // 1E41h with Shift, 1E01h with Ctrl and 1E00h with Alt.
    const uint16_t high = uint16_t(key << 8);
    if (key >= 1 && key <= main_block_last) {
        const char plain = main_block[key - 1];
        const bool letter = plain >= 'a' && plain <= 'z';
        switch (shift) {
        case Shift::none: return plain ? uint16_t(high | uint8_t(plain)) : 0;
        case Shift::shift: return plain ? uint16_t(high | uint8_t(main_block_shifted[key - 1])) : 0;
        case Shift::ctrl:
            if (letter) return uint16_t(high | uint8_t(plain - 'a' + 1));
            switch (plain) {
            case '\x1b': return 0x011B;
            case '[': return 0x1A1B;
            case ']': return 0x1B1D;
            case '\\': return 0x2B1C;
            case '\r': return 0x1C0A;
            case '\b': return 0x0E7F;
            default: return 0;
            }
        case Shift::alt: return plain ? high : 0;
        }
    }
    if (key == scan::keypad_star) {
        const uint16_t words[] = {0x372A, 0x372A, 0x9600, 0x3700};
        return words[int(shift)];
    }
    if (key == 0x39) return 0x3920; // space, with any shift
    if (key >= scan::keypad_first && key <= scan::keypad_last) {
        const char digit = keypad_shifted[key - scan::keypad_first];
        const bool sign = digit == '-' || digit == '+';
        switch (shift) {
        case Shift::none: return sign ? uint16_t(high | uint8_t(digit)) : high;
        case Shift::shift: return uint16_t(high | uint8_t(digit));
        case Shift::ctrl: {
            const uint8_t words[] = {0x77, 0x8D, 0x84, 0x8E, 0x73, 0x8F, 0x74,
                                     0x90, 0x75, 0x91, 0x76, 0x92, 0x93};
            return uint16_t(words[key - scan::keypad_first] << 8);
        }
        case Shift::alt: return sign ? high : 0;
        }
    }
    if (key >= 0x3B && key <= 0x44) { // F1 to F10
        // F1's code in each shift state; the other keys follow in sequence, so Ctrl+F3 (3Dh) gives
        // 5Eh + 2 = 60h, the word 6000h.
        const uint8_t first[] = {0x3B, 0x54, 0x5E, 0x68};
        return uint16_t((first[int(shift)] + key - 0x3B) << 8);
    }
    return 0;
}
} // namespace

void KeyboardBios::take(uint8_t byte, KeyBuffer& buffer) {
    const bool press = !(byte & released);
    // Releases and prefixes still pass during a hold: the tail of Pause's own sequence (E1h 9Dh
    // C5h) arrives after the hold began and must not end it.
    if (holding_ && press && byte != prefix_e0 && byte != prefix_e1) {
        // The press that ends the Pause key's hold goes no further.
        holding_ = false;
        flags_18_ &= uint8_t(~hold_18);
        return;
    }
    if (byte == prefix_e0) {
        flags_96_ |= last_e0_96;
        return;
    }
    if (byte == prefix_e1) {
        flags_96_ |= last_e1_96;
        if (kind_ == BiosKind::dosbox) flags_96_ &= uint8_t(~last_e0_96);
        return;
    }
    const uint8_t key = byte & 0x7F;
    // Both marks are copied before they are cleared below, as the switch still needs to know what
    // came before this key.
    const bool extended = flags_96_ & last_e0_96;
    const bool after_e1 = flags_96_ & last_e1_96;
    // The Ctrl bytes inside the Pause key's sequence move nothing.
    if (after_e1 && key == scan::ctrl) return;
    // In Pause's E1h 1Dh 45h the mark outlives 1Dh through the return above and ends here at 45h.
    if (kind_ == BiosKind::seabios || key == scan::num_lock) flags_96_ &= uint8_t(~last_e1_96);
    flags_96_ &= uint8_t(~last_e0_96);

    switch (key) {
    case scan::ctrl: shift_key(press, ctrl_17, left_ctrl_18, right_ctrl_96, extended); return;
    case scan::alt: shift_key(press, alt_17, left_alt_18, right_alt_96, extended); return;
    case scan::left_shift:
    case scan::right_shift: {
        // The keyboard's own shifts around the grey keys, which SeaBIOS leaves out.
        if (extended && kind_ == BiosKind::seabios) return;
        const uint8_t flag = key == scan::left_shift ? left_shift_17 : right_shift_17;
        flags_17_ = press ? uint8_t(flags_17_ | flag) : uint8_t(flags_17_ & ~flag);
        return;
    }
    case scan::caps_lock: lock_key(press, caps_17, caps_down_18); return;
    case scan::num_lock:
        if (!after_e1) {
            lock_key(press, num_17, num_down_18);
        } else if (kind_ == BiosKind::dosbox && press && !(flags_18_ & left_ctrl_18)) {
            holding_ = true;
            flags_18_ |= hold_18;
        }
        return;
    case scan::scroll_lock:
        if (extended && kind_ == BiosKind::seabios) {
            if (!press) {
                // Emptying first guarantees room for the zero word, since put refuses one when 15
                // are waiting.
                buffer.clear_buffer();
                (void)buffer.put(0x0000);
                ++ctrl_break_calls_;
            }
            return;
        }
        lock_key(press, scroll_17, scroll_down_18);
        return;
    case scan::keypad_star:
        if (extended && kind_ == BiosKind::seabios) {
            if (press) ++print_screen_calls_;
            return;
        }
        break;
    case scan::insert:
        // Only the flags change here; the break lets a press go on to translate, which buffers
        // 52E0h when no shift key is down.
        if (extended && kind_ == BiosKind::dosbox) {
            if (press) {
                flags_18_ |= insert_down_18;
            } else {
                flags_17_ ^= insert_17;
                flags_18_ &= uint8_t(~insert_down_18);
            }
        }
        break;
    default: break;
    }
    if (press) translate(key, extended, buffer);
}

void KeyboardBios::shift_key(bool press, uint8_t flag_17, uint8_t left_18, uint8_t right_96,
                             bool right) {
    if (press) {
        flags_17_ |= flag_17;
        if (right)
            flags_96_ |= right_96;
        else
            flags_18_ |= left_18;
        return;
    }
    if (right)
        flags_96_ &= uint8_t(~right_96);
    else
        flags_18_ &= uint8_t(~left_18);
    // Tested after this key's own bit is cleared, so it reports the opposite key alone: releasing
    // left Ctrl while right Ctrl is held keeps ctrl_17 set under DOSBox's rules.
    const bool other_down = (flags_18_ & left_18) || (flags_96_ & right_96);
    if (kind_ == BiosKind::seabios || !other_down) flags_17_ &= uint8_t(~flag_17);
}

void KeyboardBios::lock_key(bool press, uint8_t lock_17, uint8_t down_18) {
    // The lock bit is flipped, not set, so a press and one typematic repeat leave it unchanged
    // under SeaBIOS's rules, while DOSBox's flip it once at the release.
    if (press) {
        flags_18_ |= down_18;
        if (kind_ == BiosKind::seabios) flags_17_ ^= lock_17;
        return;
    }
    flags_18_ &= uint8_t(~down_18);
    if (kind_ == BiosKind::dosbox) flags_17_ ^= lock_17;
}

void KeyboardBios::translate(uint8_t key, bool extended, KeyBuffer& buffer) const {
    const bool keypad = key >= scan::keypad_first && key <= scan::keypad_last;
    Shift shift = Shift::none;
    if (flags_17_ & alt_17) {
        shift = Shift::alt;
    } else if (flags_17_ & ctrl_17) {
        shift = Shift::ctrl;
    } else {
        bool shifted = flags_17_ & (left_shift_17 | right_shift_17);
        const char plain = key <= main_block_last && key >= 1 ? main_block[key - 1] : 0;
        // The locks invert Shift rather than add to it: with Caps Lock on, Shift+A gives a small
        // a. Num Lock passes over the grey keys, so it never affects their word.
        if ((flags_17_ & caps_17) && plain >= 'a' && plain <= 'z') shifted = !shifted;
        if ((flags_17_ & num_17) && keypad && !extended) shifted = !shifted;
        if (shifted) shift = Shift::shift;
    }
    uint16_t word = key_word(key, shift);
    // The grey keys beside the keypad mark their word with E0h.
    if (extended && keypad && word) word = uint16_t((word & 0xFF00) | 0xE0);
    // Zero means the key has no word in this shift state. A key that finds the buffer full is
    // dropped without notice.
    if (word) (void)buffer.put(word);
}

} // namespace vorni::sim
