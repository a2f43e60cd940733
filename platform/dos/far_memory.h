#pragma once
// Bytes and words outside the program's segment, through GS (which nothing
// else in the backend uses).
#include <cstdint>

namespace vorni::dos {

inline uint8_t far_byte(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile("movw %w1, %%gs\n\t"
                 "movb %%gs:(%%bx), %0"
                 : "=q"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

inline uint16_t far_word(uint16_t segment, uint16_t offset) {
    uint16_t value;
    asm volatile("movw %w1, %%gs\n\t"
                 "movw %%gs:(%%bx), %0"
                 : "=r"(value)
                 : "r"(segment), "b"(offset)
                 : "memory");
    return value;
}

inline void set_far_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%gs\n\t"
                 "movb %b2, %%gs:(%%bx)"
                 :
                 : "r"(segment), "b"(offset), "q"(value)
                 : "memory");
}

inline void set_far_word(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%gs\n\t"
                 "movw %w2, %%gs:(%%bx)"
                 :
                 : "r"(segment), "b"(offset), "r"(value)
                 : "memory");
}

// Copies `count` bytes of the program's segment to `segment`:`offset`.
inline void copy_to_far(uint16_t segment, uint16_t offset, const void* from, uint16_t count) {
    const uint8_t* bytes = static_cast<const uint8_t*>(from);
    for (uint16_t i = 0; i < count; ++i)
        set_far_byte(segment, static_cast<uint16_t>(offset + i), bytes[i]);
}

} // namespace vorni::dos
