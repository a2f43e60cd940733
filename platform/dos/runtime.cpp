// The few library functions the compiler may call on its own in a
// freestanding build: block copies, fills and compares. Built with
// -fno-tree-loop-distribute-patterns so that these loops are not turned into
// calls of themselves. The program's segment is DS = ES, so the string
// instructions work on near pointers.
#include <cstddef>
#include <cstdint>

extern "C" {

// By double words, then the last bytes: a quarter of the steps of a copy by
// bytes (the program needs an 80386 anyway).
void* memcpy(void* to, const void* from, size_t n) {
    void* d = to;
    uint16_t tail = uint16_t(n & 3);
    n >>= 2;
    asm volatile("rep movsl\n\tmov %3, %%cx\n\trep movsb"
                 : "+D"(d), "+S"(from), "+c"(n)
                 : "r"(tail)
                 : "memory");
    return to;
}

void* memmove(void* to, const void* from, size_t n) {
    if (to <= from) return memcpy(to, from, n);
    void* d = static_cast<uint8_t*>(to) + n - 1;
    const void* s = static_cast<const uint8_t*>(from) + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return to;
}

void* memset(void* to, int value, size_t n) {
    void* d = to;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return to;
}

void* memchr(const void* bytes, int value, size_t n) {
    if (n == 0) return nullptr;
    const void* after = bytes;
    asm volatile("repne scasb" : "+D"(after), "+c"(n) : "a"(value) : "memory", "cc");
    const uint8_t* last = static_cast<const uint8_t*>(after) - 1;
    return *last == uint8_t(value) ? const_cast<uint8_t*>(last) : nullptr;
}

int memcmp(const void* a, const void* b, size_t n) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}
}
