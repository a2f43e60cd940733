#pragma once
// The one way the DOS backend calls an interrupt: the values go into the
// processor's registers AX, BX, CX, DX, SI and DI as the service reads them,
// and come back from them as it left them; the carry flag is the answer.
// Every INT wrapper of the backend uses it, through one stub per vector
// (registers.cpp) that keeps BP and gives the program back its segment in DS
// and ES, which some services destroy (INT 21h AH=59h).
#include <cstdint>

#include "platform/dos_error.h"

extern "C" {
// The stubs: INT 10h, 15h, 21h and 2Ah with the registers as they are. The
// ones of INT 21h then make the critical-error check (check_critical_error).
// Those without _index keep ESI and EDI; those with it pass SI and DI in
// and out.
void vorni_int10();
void vorni_int15();
void vorni_int21();
void vorni_int2a();
void vorni_int10_index();
void vorni_int21_index();
// ES as the last service through a stub left it (INT 21h AH=35h, 52h).
extern volatile uint16_t vorni_service_es;
}

namespace vorni::dos {

// The registers most services read and write.
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};
// And SI and DI, for the services that read or write them too.
struct IndexRegisters : Registers {
    uint16_t si = 0;
    uint16_t di = 0;
};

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

// The interrupt of `stub` with the registers of `r`, DS = ES = the program's
// segment; writes them back into `r` and returns the carry flag. The fields
// go through locals: bound to the asm directly, they kept the block in the
// frame and every field was stored back, read or not.
template <void (&stub)()>
inline bool call(Registers& r) {
    bool carry;
    uint16_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx;
    asm volatile("callw %P[stub]"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 : [stub] "i"(&stub)
                 : "memory");
    r = Registers{ax, bx, cx, dx};
    return carry;
}

// The same with SI and DI, through a stub with _index.
template <void (&stub)()>
inline bool call(IndexRegisters& r) {
    bool carry;
    uint16_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di;
    asm volatile("callw %P[stub]"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di)
                 : [stub] "i"(&stub)
                 : "memory");
    r = IndexRegisters{{ax, bx, cx, dx}, si, di};
    return carry;
}

// INT 21h through its stub: the call and the critical-error check.
inline bool call_dos(Registers& r) {
    return call<vorni_int21>(r);
}
inline bool call_dos(IndexRegisters& r) {
    return call<vorni_int21_index>(r);
}

// INT 21h with AX, DX, CX and BX (the order in which the compiler passes
// arguments), the other registers as the stub keeps them: AX as it comes
// back, or DOS's error on carry. Shared by the wrappers that need no more.
DosResult<uint16_t> ax_of(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t bx = 0);
// The same with CX = BX = 0: the compiler passes only three arguments in
// registers, so the many calls that need no more save the fourth one's push.
DosResult<uint16_t> ax_of(uint16_t ax, uint16_t dx = 0);

// The check after every INT 21h: when DOS called the program's INT 24h
// handler during the call, the handler has left DOS's call and marked the
// error; this steadies DOS with one harmless call and hands the error to the
// logic, which ends the run. Code that issues INT 21h by its own asm (with
// registers the stub cannot carry) calls it right after.
void check_critical_error();

} // namespace vorni::dos
