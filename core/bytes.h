#pragma once
// Byte helpers over the compiler's builtins; the DOS build's runtime supplies
// the memcpy, memmove, memset, memcmp and memchr they may call.
#include <cstddef>
#include <cstdint>

namespace vorni {

inline bool bytes_equal(const void* a, const void* b, size_t n) {
    return __builtin_memcmp(a, b, n) == 0;
}
inline void move_bytes(void* to, const void* from, size_t n) {
    __builtin_memmove(to, from, n);
}
inline void copy_bytes(void* to, const void* from, size_t n) {
    __builtin_memcpy(to, from, n);
}
// The index of the first `byte` among the `n` bytes at `bytes`, or `n`.
// Inline: the field reader's scans run it a few times a field.
[[gnu::always_inline]] inline uint16_t find_byte(const uint8_t* bytes, uint16_t n, uint8_t byte) {
    const void* found = __builtin_memchr(bytes, byte, n);
    return found ? static_cast<uint16_t>(static_cast<const uint8_t*>(found) - bytes) : n;
}

} // namespace vorni
