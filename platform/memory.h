#pragma once
// Memory services of DOS (INT 21h AH=48h, 49h, 4Ah) and the layout of the
// program's own block.
#include <cstdint>

#include "platform/dos_error.h"

namespace vorni {

using Segment = uint16_t;

struct MemoryAnswer {
    Segment segment = 0;  // of the block allocated
    uint16_t largest = 0; // BX after a refusal for lack of memory: the most DOS offers
};

// INT 21h AH=48h.
DosResult<MemoryAnswer> dos_allocate(uint16_t paragraphs);
// INT 21h AH=49h.
DosStatus dos_free(Segment block);
// INT 21h AH=4Ah: on error 8, `largest` holds the most the block can have.
DosResult<MemoryAnswer> dos_resize(Segment block, uint16_t paragraphs);

// The program's own block (its PSP segment).
Segment program_segment();
// Paragraphs from the program's PSP that hold its code, data and stack and the
// first `string_bytes` bytes of the string space.
uint16_t paragraphs_holding_data(uint16_t string_bytes);

} // namespace vorni
