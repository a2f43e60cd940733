#pragma once
// Byte helpers over the compiler's builtins; the DOS build's runtime supplies
// the memcpy, memmove, memset and memcmp they may call.
#include <cstddef>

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

} // namespace vorni
