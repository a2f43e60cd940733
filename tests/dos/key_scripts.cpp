// The key-byte scripts and the one-line form of the BIOS's state after each;
// see key_scripts.h. A script that holds the Pause key ends with a letter:
// a BIOS that holds the machine on the Pause key lets go at the next press.
#include "tests/dos/key_scripts.h"

namespace vorni::keyprobe {

const KeyScript key_scripts[] = {
    // Shift keys, each alone, held (typematic repeats) and with E0h.
    {"ctrl", 2, {0x1D, 0x9D}},
    {"ctrl-held", 3, {0x1D, 0x1D, 0x1D}},
    {"right-ctrl", 4, {0xE0, 0x1D, 0xE0, 0x9D}},
    {"right-ctrl-held", 4, {0xE0, 0x1D, 0xE0, 0x1D}},
    {"both-ctrl-left-up", 4, {0x1D, 0xE0, 0x1D, 0x9D}},
    {"alt", 2, {0x38, 0xB8}},
    {"alt-held", 2, {0x38, 0x38}},
    {"right-alt", 4, {0xE0, 0x38, 0xE0, 0xB8}},
    {"right-alt-held", 4, {0xE0, 0x38, 0xE0, 0x38}},
    {"left-shift-held", 2, {0x2A, 0x2A}},
    {"right-shift", 2, {0x36, 0xB6}},
    {"fake-shift", 4, {0xE0, 0x2A, 0xE0, 0xAA}},
    {"fake-shift-down", 2, {0xE0, 0x2A}},
    // Lock keys: pressed and released, held, down only.
    {"caps-lock", 2, {0x3A, 0xBA}},
    {"caps-lock-held", 5, {0x3A, 0x3A, 0x3A, 0x3A, 0xBA}},
    {"caps-lock-down", 1, {0x3A}},
    {"caps-lock-twice", 4, {0x3A, 0xBA, 0x3A, 0xBA}},
    {"num-lock", 2, {0x45, 0xC5}},
    {"num-lock-down", 1, {0x45}},
    {"scroll-lock", 2, {0x46, 0xC6}},
    {"scroll-lock-down", 1, {0x46}},
    {"scroll-lock-held", 4, {0x46, 0x46, 0x46, 0xC6}},
    {"ins", 2, {0x52, 0xD2}},
    {"grey-ins", 4, {0xE0, 0x52, 0xE0, 0xD2}},
    {"grey-ins-held", 6, {0xE0, 0x52, 0xE0, 0x52, 0xE0, 0xD2}},
    // Keys that land in the buffer.
    {"letter", 2, {0x1E, 0x9E}},
    {"letter-held", 4, {0x1E, 0x1E, 0x1E, 0x9E}},
    {"shift-letter", 4, {0x2A, 0x1E, 0x9E, 0xAA}},
    {"ctrl-letter", 4, {0x1D, 0x2E, 0xAE, 0x9D}},
    {"caps-letter", 4, {0x3A, 0xBA, 0x1E, 0x9E}},
    {"grey-arrow", 4, {0xE0, 0x48, 0xE0, 0xC8}},
    {"keypad-arrow", 2, {0x48, 0xC8}},
    // The Break and Pause keys and the other combinations of the watch.
    {"pause", 8, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E}},
    {"pause-held-ctrl", 10, {0x1D, 0xE1, 0x1D, 0x45, 0x9D, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E}},
    {"ctrl-break-e0", 6, {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
    {"ctrl-scroll-lock", 4, {0x1D, 0x46, 0xC6, 0x9D}},
    {"ctrl-scroll-lock-held-pause",
     14,
     {0x1D, 0x46, 0x46, 0x46, 0xC6, 0x9D, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E}},
    {"ctrl-num-lock", 4, {0x1D, 0x45, 0xC5, 0x9D}},
    {"ctrl-keypad-star", 4, {0x1D, 0x37, 0xB7, 0x9D}},
    {"ctrl-prtsc", 6, {0x1D, 0xE0, 0x37, 0xE0, 0xB7, 0x9D}},
    {"prtsc", 8, {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
    // Bytes that are no key, after a prefix and alone.
    {"e0-alone", 1, {0xE0}},
    {"e1-alone", 1, {0xE1}},
    {"e0-ack-ctrl", 4, {0xE0, 0xFA, 0x1D, 0x9D}},
    {"e1-ctrl", 3, {0xE1, 0x1D, 0x9D}},
    // What a watch that cuts a sequence leaves the BIOS: the Pause key with
    // its 45h and C5h taken away, before Ctrl+Break and alone; Ctrl+Pause
    // so cut; an E0h whose key was taken away, before a Ctrl press.
    {"pause-cut-ctrl-break", 8, {0xE1, 0x1D, 0xE1, 0x9D, 0x1D, 0x46, 0xC6, 0x9D}},
    {"pause-cut", 4, {0xE1, 0x1D, 0xE1, 0x9D}},
    {"ctrl-pause-cut", 6, {0x1D, 0xE1, 0x1D, 0x9D, 0xE1, 0x9D}},
    {"e0-cut-ctrl", 3, {0xE0, 0x1D, 0x9D}},
};
const uint8_t key_script_count = sizeof key_scripts / sizeof key_scripts[0];

namespace {
class Line {
  public:
    explicit Line(char* text) : text_(text) {}
    void put(const char* s) {
        while (*s) text_[length_++] = *s++;
    }
    void hex(uint16_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text_[length_++] = "0123456789ABCDEF"[(value >> shift) & 15];
    }
    void number(uint8_t value) {
        if (value >= 10) number(uint8_t(value / 10));
        text_[length_++] = char('0' + value % 10);
    }
    uint16_t end() {
        text_[length_] = 0;
        return length_;
    }

  private:
    char* text_;
    uint16_t length_ = 0;
};
} // namespace

uint16_t describe(const KeyScript& script, const BiosKeyState& state, char* text) {
    Line line(text);
    line.put(script.name);
    line.put(" 17=");
    line.hex(state.flags_17, 2);
    line.put(" 18=");
    line.hex(state.flags_18, 2);
    line.put(" 96=");
    line.hex(state.flags_96, 2);
    line.put(" 1B=");
    line.number(state.ctrl_break_calls);
    line.put(" 05=");
    line.number(state.print_screen_calls);
    line.put(" buf=");
    for (uint8_t i = 0; i < state.words && i < buffer_words_shown; ++i) {
        if (i) line.put(",");
        line.hex(state.buffer[i], 4);
    }
    return line.end();
}

} // namespace vorni::keyprobe
