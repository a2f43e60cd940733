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

// Fills `blocks` (zeroed first): both parsed (INT 21h AH=29h, leading separators skipped) from the
// first and the second word of `bytes` at or after `from`, each word on its
// own and ended by a carriage return as in a command tail; a missing word is
// an empty one. AX is judged from the drive bytes the blocks then hold, as
// DOS judges them when it starts a program.
void parse_control_blocks(const uint8_t* bytes, uint16_t size, uint16_t from,
                          ControlBlocks& blocks);

} // namespace vorni
