#pragma once
// The memory services of DOS in one call, for the backend's own use (the
// public ones of platform/memory.h and the hand-off's loader).
#include <cstdint>

#include "platform/dos_error.h"

namespace vorni::dos {

// INT 21h AH=48h, 49h or 4Ah with BX and the block in ES: AX on success (an
// allocated block's segment); on failure the error with BX, the largest
// block DOS offers, as the value.
// The service is AH alone: a byte loads in two bytes of code, a word in six.
DosResult<uint16_t> memory_call(uint8_t service, uint16_t bx, uint16_t block);

inline constexpr uint8_t allocate = 0x48;
inline constexpr uint8_t free = 0x49;
inline constexpr uint8_t resize = 0x4A;

} // namespace vorni::dos
