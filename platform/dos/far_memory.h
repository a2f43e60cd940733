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

// A byte of the BIOS data area (segment 0040h) at a fixed offset, addressed
// by that offset alone: no register for it, and a 16-bit load of the segment.
template <uint16_t offset>
inline uint8_t bios_data_byte() {
    uint16_t value;
    asm volatile("movw $0x40, %w0\n\t"
                 "movw %w0, %%gs\n\t"
                 "movb %%gs:%c1, %b0"
                 : "=&q"(value)
                 : "i"(offset)
                 : "memory");
    return static_cast<uint8_t>(value);
}

template <uint16_t offset>
inline void set_bios_data_byte(uint8_t value) {
    uint16_t segment;
    asm volatile("movw $0x40, %w0\n\t"
                 "movw %w0, %%gs\n\t"
                 "movb %b1, %%gs:%c2"
                 : "=&r"(segment)
                 : "q"(value), "i"(offset)
                 : "memory");
}

// Copies `count` bytes from `from_segment`:`from` to `segment`:`offset`
// (the areas do not overlap).
inline void far_copy(uint16_t segment, uint16_t offset, uint16_t from_segment, uint16_t from,
                     uint16_t count) {
    asm volatile("pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %w[from_segment], %%ds\n\t"
                 "movw %w[segment], %%es\n\t"
                 "rep movsb\n\t"
                 "popw %%es\n\t"
                 "popw %%ds"
                 : "+D"(offset), "+S"(from), "+c"(count)
                 : [segment] "a"(segment), [from_segment] "d"(from_segment)
                 : "memory");
}

// Copies `count` bytes of the program's segment to `segment`:`offset`.
inline void copy_to_far(uint16_t segment, uint16_t offset, const void* from, uint16_t count) {
    uint16_t own;
    asm("movw %%cs, %0" : "=r"(own));
    far_copy(segment, offset, own, uint16_t(reinterpret_cast<uintptr_t>(from)), count);
}

} // namespace vorni::dos
