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
    // AX on a program's entry: AL FFh when the drive the first block names
    // is invalid, AH likewise for the second.
    uint16_t entry_ax = 0;
};

// Both blocks parsed (INT 21h AH=29h, leading separators skipped) from the
// first and the second word of `bytes` at or after `from`, each word on its
// own and ended by a carriage return as in a command tail; a missing word is
// an empty one. AX is judged from the drive bytes the blocks then hold, as
// DOS judges them when it starts a program.
ControlBlocks parse_control_blocks(const uint8_t* bytes, uint16_t size, uint16_t from);

} // namespace vorni
