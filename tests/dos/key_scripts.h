#pragma once
// Scripts of keyboard bytes as a keyboard sends them, and what a BIOS's
// keyboard interrupt keeps after taking one: its shift flags (0040h:0017h
// and 0040h:0018h), its enhanced-keyboard flags with the prefix marks
// (0040h:0096h), the words in its keyboard buffer and the calls it made of
// INT 1Bh (Ctrl+Break) and INT 05h (print screen). KEYPROBE.EXE feeds each
// script through a real BIOS, from a clean state, and writes one line per
// script; the simulated PC's unit test feeds the same scripts to its
// keyboard BIOS and compares the lines with the ones recorded on DOSBox and
// on FreeDOS in qemu (key_scripts.dosbox.txt, key_scripts.freedos.txt).
#include <cstdint>

namespace vorni::keyprobe {

struct KeyScript {
    const char* name;
    uint8_t count;
    uint8_t bytes[14];
};

extern const KeyScript key_scripts[];
extern const uint8_t key_script_count;

inline constexpr uint8_t buffer_words_shown = 16;

struct BiosKeyState {
    uint8_t flags_17 = 0;
    uint8_t flags_18 = 0;
    uint8_t flags_96 = 0;
    uint8_t ctrl_break_calls = 0;   // INT 1Bh
    uint8_t print_screen_calls = 0; // INT 05h
    uint8_t words = 0;              // in the buffer, oldest first
    uint16_t buffer[buffer_words_shown] = {};
};

// The bits of 0040h:0096h that a run starts from, kept as the BIOS had them:
// the keyboard's type and the lock-key handling, not the key state.
inline constexpr uint8_t flags_96_kept = 0xF0;

// The script's line: "NAME 17=xx 18=xx 96=xx 1B=n 05=n buf=wwww,wwww";
// `text` holds at least 160 bytes. Returns the line's length (no line end).
uint16_t describe(const KeyScript& script, const BiosKeyState& state, char* text);

} // namespace vorni::keyprobe
