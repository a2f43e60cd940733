#pragma once
// The program's own process header (PSP): the first 256 bytes of its one
// segment, read and written in place at offset 0 (programs.cpp defines the
// symbol there).
#include <cstdint>

namespace vorni::dos {

struct ProcessHeader {
    uint8_t exit_call[2];
    uint16_t memory_top; // 02h: the segment after the process's block
    uint8_t reserved_04[0x2C - 0x04];
    uint16_t environment; // 2Ch
    uint8_t reserved_2e[0x5C - 0x2E];
    uint8_t first_fcb[16];     // 5Ch
    uint8_t second_fcb[20];    // 6Ch
    uint8_t command_tail[128]; // 80h, the default disk transfer area too
};
static_assert(sizeof(ProcessHeader) == 256);

extern "C" ProcessHeader vorni_process_header;

} // namespace vorni::dos
