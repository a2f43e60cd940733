// The interrupt stubs of registers.h. Each keeps EBP (some services change
// BP), and the entries without _index ESI and EDI as well, so that their
// callers need not; each issues its INT with the registers as the caller set them, notes ES
// and puts the program's segment back into DS and ES; only moves, pushes
// and pops follow the INT, so the flags stay the service's. The stub of INT
// 21h then checks what the critical-error handler left: a critical error
// goes to the logic (vorni_leave_critical_error, which never returns); a
// call abandoned during a stop gets DOS steadied with a harmless call
// (AH=19h) and the error a failed critical error gives, 83.
#include "platform/dos/registers.h"

extern "C" {
volatile uint16_t vorni_service_es = 0;
}

namespace vorni::dos {

DosResult<uint16_t> ax_of(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t bx) {
    Registers r{ax, bx, cx, dx};
    const bool carry = call_dos(r);
    // The result's two words at once (value low, error high): one shift on
    // carry, smaller than building the two fields.
    uint32_t words = r.ax;
    if (carry) words <<= 16;
    return __builtin_bit_cast(DosResult<uint16_t>, words);
}

DosResult<uint16_t> ax_of(uint16_t ax, uint16_t dx) {
    return ax_of(ax, dx, 0, 0);
}

} // namespace vorni::dos

asm(".text\n"
    ".code16\n"
    // The entries that keep ESI and EDI around the stub of theirs.
    ".globl vorni_int10\n"
    "vorni_int10:\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    callw vorni_int10_index\n"
    "    jmp 4f\n"
    ".globl vorni_int15\n"
    "vorni_int15:\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    callw 5f\n"
    "    jmp 4f\n"
    ".globl vorni_int2a\n"
    "vorni_int2a:\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    callw 6f\n"
    "    jmp 4f\n"
    ".globl vorni_int21\n"
    "vorni_int21:\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    callw vorni_int21_index\n"
    "4:  popl %edi\n"
    "    popl %esi\n"
    "    retw\n"
    // The stubs.
    ".globl vorni_int10_index\n"
    "vorni_int10_index:\n"
    "    pushl %ebp\n"
    "    int $0x10\n"
    "    jmp 1f\n"
    "5:  pushl %ebp\n"
    "    int $0x15\n"
    "    jmp 1f\n"
    "6:  pushl %ebp\n"
    "    int $0x2A\n"
    "1:  popl %ebp\n"
    "    movw %es, %cs:vorni_service_es\n"
    "    pushw %cs\n"
    "    popw %ds\n"
    "    pushw %cs\n"
    "    popw %es\n"
    "    retw\n"
    ".globl vorni_int21_index\n"
    "vorni_int21_index:\n"
    "    pushl %ebp\n"
    "    int $0x21\n"
    "    popl %ebp\n"
    "    movw %es, %cs:vorni_service_es\n"
    "    pushw %cs\n"
    "    popw %ds\n"
    "    pushw %cs\n"
    "    popw %es\n"
    "    pushfw\n"
    "    cmpb $0, vorni_critical_pending\n"
    "    jne 2f\n"
    "    cmpb $0, vorni_critical_abandoned\n"
    "    jne 3f\n"
    "    popfw\n"
    "    retw\n"
    "2:  popfw\n"
    "    callw vorni_leave_critical_error\n"
    "3:  popfw\n"
    "    movb $0, vorni_critical_abandoned\n"
    "    movb $0x19, %ah\n"
    "    pushl %ebp\n"
    "    int $0x21\n"
    "    popl %ebp\n"
    "    movw $83, %ax\n"
    "    stc\n"
    "    retw\n"
    ".code16gcc\n");
