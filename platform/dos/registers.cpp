// The interrupt stubs of registers.h. Each keeps EBP (some services change
// BP), issues its INT with the registers as the caller set them, notes ES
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

asm(".text\n"
    ".code16\n"
    ".globl vorni_int10\n"
    "vorni_int10:\n"
    "    pushl %ebp\n"
    "    int $0x10\n"
    "    jmp 1f\n"
    ".globl vorni_int15\n"
    "vorni_int15:\n"
    "    pushl %ebp\n"
    "    int $0x15\n"
    "    jmp 1f\n"
    ".globl vorni_int2a\n"
    "vorni_int2a:\n"
    "    pushl %ebp\n"
    "    int $0x2A\n"
    "1:  popl %ebp\n"
    "    movw %es, %cs:vorni_service_es\n"
    "    pushw %cs\n"
    "    popw %ds\n"
    "    pushw %cs\n"
    "    popw %es\n"
    "    retl\n"
    ".globl vorni_int21\n"
    "vorni_int21:\n"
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
    "    retl\n"
    "2:  popfw\n"
    "    calll vorni_leave_critical_error\n"
    "3:  popfw\n"
    "    movb $0, vorni_critical_abandoned\n"
    "    movb $0x19, %ah\n"
    "    pushl %ebp\n"
    "    int $0x21\n"
    "    popl %ebp\n"
    "    movw $83, %ax\n"
    "    stc\n"
    "    retl\n"
    ".code16gcc\n");
