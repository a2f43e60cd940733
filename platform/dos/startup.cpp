// The program's entry, first in the image at offset 0100h, with
// CS = DS = ES = SS = the PSP. Up to the processor check only 8086
// instructions: an 8086 or 80286 gets one line and exit code 255. Then .bss,
// the stack and the string space are cleared (DOS does not), ESP gets a zero
// high word for the 32-bit addressing of the compiled code, and the program
// runs; program_main never returns.
//
// The check: an 8086 keeps FLAGS bits 12-15 set whatever is written to them,
// an 80286 in real mode keeps them clear; only an 80386 or later can set
// bits 12-14. FLAGS is put back as found.
//
// _ZN5vorni12program_mainEv is vorni::program_main().
asm(".section .text.entry,\"ax\",@progbits\n"
    ".code16\n"
    ".globl _start\n"
    "_start:\n"
    "    pushfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    andw $0x0FFF, %ax\n"
    "    pushw %ax\n"
    "    popfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    andw $0xF000, %ax\n"
    "    cmpw $0xF000, %ax\n"
    "    je 1f\n"
    "    movw $0x7000, %ax\n"
    "    pushw %ax\n"
    "    popfw\n"
    "    pushfw\n"
    "    popw %ax\n"
    "    popfw\n"
    "    testw $0x7000, %ax\n"
    "    jz 2f\n"
    "    cld\n"
    "    movw $vorni_clear_start, %di\n"
    "    movw $vorni_clear_end, %cx\n"
    "    subw %di, %cx\n"
    "    xorb %al, %al\n"
    "    rep stosb\n"
    "    movl $vorni_stack_top, %esp\n"
    "    callw _ZN5vorni12program_mainEv\n"
    "1:  popfw\n"
    "2:  movw $vorni_old_processor_text, %dx\n"
    "    movb $0x09, %ah\n"
    "    int $0x21\n"
    "    movw $0x4CFF, %ax\n"
    "    int $0x21\n"
    "vorni_old_processor_text:\n"
    "    .ascii \"VORNI040 requires an 80386 or later processor\\r\\n$\"\n"
    ".code16gcc\n"
    ".text\n");
