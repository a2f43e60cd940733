#pragma once
// The words of a command line or command tail and the default file control
// blocks DOS's file-name parser makes of them.
#include <cstdint>

#include "platform/programs.h"

namespace vorni {

// A word: a run of bytes other than blank and tab.
struct Word {
    uint16_t start = 0;
    uint16_t length = 0;
};

// The word after the one ending at `from` (or the first at or after it).
// length 0 when none is left.
Word next_word(const uint8_t* bytes, uint16_t size, uint16_t from);

struct ControlBlocks {
    FileControlBlock first{};
    FileControlBlock second{};
    bool first_drive_invalid = false;
    bool second_drive_invalid = false;
};

// Both blocks parsed (INT 21h AH=29h, leading separators skipped) from the
// first and the second word of `bytes` at or after `from`; a missing word
// gives a block parsed from an empty name.
ControlBlocks parse_control_blocks(const uint8_t* bytes, uint16_t size, uint16_t from);

} // namespace vorni
