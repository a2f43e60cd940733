#pragma once
// The one way the DOS backend calls an interrupt: the registers the service
// reads go in through a Registers block and the ones it writes come back in
// it; the carry flag is the answer. Every INT wrapper of the backend uses it.
#include <cstddef>
#include <cstdint>

namespace vorni::dos {

struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t si = 0;
    uint16_t di = 0;
    uint16_t ds = 0;
    uint16_t es = 0;
    uint16_t flags = 0; // as the service left them
} __attribute__((packed));
static_assert(sizeof(Registers) == 18);

// The program's one segment: CS = DS = ES = SS = the PSP.
inline uint16_t own_segment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

// A near pointer of the program as the 16-bit offset a DOS service takes.
inline uint16_t offset_of(const volatile void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

inline uint8_t low_byte(uint16_t word) {
    return static_cast<uint8_t>(word);
}
inline uint8_t high_byte(uint16_t word) {
    return static_cast<uint8_t>(word >> 8);
}

// Registers with AX set and DS = ES = the program's segment, so that
// DS:DX, DS:SI and ES:DI can name the program's own buffers.
inline Registers registers_with(uint16_t ax) {
    Registers r;
    r.ax = ax;
    r.ds = own_segment();
    r.es = r.ds;
    return r;
}

// INT `vector` with the block's AX, BX, CX, DX, SI, DI, DS and ES; writes all
// of them and the flags back into the block and returns the carry flag. BP,
// DS, ES and the high words of EAX..EDI and EBP that the caller had are kept.
// Runs on the program's stack with DS = SS; one copy per vector.
template <uint8_t vector>
[[gnu::noinline]] bool call_interrupt(Registers& r) {
    bool carry;
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushl %%edi\n\t" // the block's address, for the way back
                 "movw %c[ax](%%di), %%ax\n\t"
                 "movw %c[bx](%%di), %%bx\n\t"
                 "movw %c[cx](%%di), %%cx\n\t"
                 "movw %c[dx](%%di), %%dx\n\t"
                 "movw %c[si](%%di), %%si\n\t"
                 "movw %c[es](%%di), %%es\n\t"
                 "pushw %c[di](%%di)\n\t"
                 "movw %c[ds](%%di), %%ds\n\t"
                 "popw %%di\n\t"
                 "int %[vector]\n\t"
                 // From here on only moves, pushes and pops: the flags stay
                 // those of the service.
                 "pushw %%ds\n\t"
                 "pushw %%di\n\t"
                 "pushw %%ss\n\t"
                 "popw %%ds\n\t"
                 "movl 4(%%esp), %%edi\n\t"
                 "movw %%ax, %c[ax](%%di)\n\t"
                 "movw %%bx, %c[bx](%%di)\n\t"
                 "movw %%cx, %c[cx](%%di)\n\t"
                 "movw %%dx, %c[dx](%%di)\n\t"
                 "movw %%si, %c[si](%%di)\n\t"
                 "movw %%es, %c[es](%%di)\n\t"
                 "popw %c[di](%%di)\n\t"
                 "popw %c[ds](%%di)\n\t"
                 "pushfw\n\t"
                 "popw %c[flags](%%di)\n\t"
                 "popl %%edi\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp"
                 : "=@ccc"(carry)
                 : "D"(&r), [vector] "i"(vector), [ax] "i"(offsetof(Registers, ax)),
                   [bx] "i"(offsetof(Registers, bx)), [cx] "i"(offsetof(Registers, cx)),
                   [dx] "i"(offsetof(Registers, dx)), [si] "i"(offsetof(Registers, si)),
                   [di] "i"(offsetof(Registers, di)), [ds] "i"(offsetof(Registers, ds)),
                   [es] "i"(offsetof(Registers, es)), [flags] "i"(offsetof(Registers, flags))
                 : "eax", "ebx", "ecx", "edx", "esi", "memory");
    return carry;
}

// INT 21h through call_interrupt, then check_critical_error. Returns the
// carry flag.
bool call_dos(Registers& r);

// The check after every INT 21h: when DOS called the program's INT 24h
// handler during the call, the handler has left DOS's call and marked the
// error; this steadies DOS with one harmless call and hands the error to the
// logic, which ends the run. Code that issues INT 21h by its own asm (with
// registers call_interrupt cannot carry) calls it right after.
void check_critical_error();

} // namespace vorni::dos
