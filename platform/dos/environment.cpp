#include "platform/dos/environment.h"

#include "platform/dos/far_memory.h"

namespace vorni::dos {

uint16_t environment_strings_bytes(uint16_t environment) {
    uint16_t offset = 0;
    while (far_byte(environment, offset) != 0) {
        while (far_byte(environment, offset) != 0) ++offset;
        ++offset;
    }
    return static_cast<uint16_t>(offset + 1);
}

} // namespace vorni::dos

// In assembly: the compiled form of these far-memory and DOS steps was
// three times the size. DS = ES = the PSP on entry and on return.
asm(".text\n"
    ".code16\n"
    ".globl vorni_set_environment_aside\n"
    "vorni_set_environment_aside:\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movw %cs, %dx\n"
    "    movw 0x2C, %bx\n" // BX = the environment block
    "    leaw -1(%bx), %ax\n"
    "    movw %ax, %gs\n" // its arena header: the program's, under 64 KB
    "    cmpw %dx, %gs:1\n"
    "    jne 9f\n"
    "    movw %gs:3, %cx\n"
    "    movw %cx, vorni_aside_paragraphs\n"
    "    cmpw $0x1000, %cx\n"
    "    jae 9f\n"
    "    shlw $4, %cx\n" // CX bounds the scan by the block's bytes
    "    movw %bx, %es\n"
    "    xorw %di, %di\n"
    "    xorb %al, %al\n"
    "1:  scasb\n" // an empty string ends the strings
    "    je 2f\n"
    "    repne scasb\n" // past this string's zero
    "    jcxz 9f\n"
    "    jmp 1b\n"
    "2:  incw %di\n" // past the word after them
    "    incw %di\n"
    "    repne scasb\n" // past the program's name and its zero
    "    jcxz 9f\n"
    "    movw %di, vorni_aside_bytes\n"
    "    leaw 15(%di), %ax\n"
    "    shrw $4, %ax\n" // AX = the copy's paragraphs: fewer than the block's?
    "    cmpw vorni_aside_paragraphs, %ax\n"
    "    jae 9f\n"
    "    movw %dx, %es\n"
    "    decw %dx\n"
    "    movw %dx, %gs\n"
    "    movw %gs:3, %di\n" // DI = the own block's paragraphs
    "    addw %di, %ax\n"
    "    incw %dx\n"
    "    addw %dx, %di\n" // DI = the copy's segment, right behind the own block
    "    movw %di, vorni_aside_copy\n"
    "    pushw %bx\n"
    "    movw %ax, %bx\n"
    "    movb $0x4A, %ah\n" // the own block grown by the copy
    "    int $0x21\n"
    "    popw %bx\n"
    "    jc 9f\n"
    "    movw %di, %es\n"
    "    movw vorni_aside_bytes, %cx\n"
    "    movw %bx, %ds\n"
    "    xorw %si, %si\n"
    "    xorw %di, %di\n"
    "    rep movsb\n"
    "    movw %bx, %es\n"
    "    movb $0x49, %ah\n" // the environment block freed
    "    int $0x21\n"
    "    pushw %cs\n"
    "    popw %ds\n"
    "    jc 9f\n"
    "    movw vorni_aside_copy, %ax\n"
    "    movw %ax, 0x2C\n"
    "    movb $1, %al\n"
    "    jmp 8f\n"
    "9:  xorb %al, %al\n"
    "8:  pushw %cs\n"
    "    popw %es\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    retl\n"
    ".globl vorni_put_environment_back\n"
    "vorni_put_environment_back:\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movw vorni_aside_paragraphs, %bx\n"
    "    movb $0x48, %ah\n"
    "    int $0x21\n"
    "    jc 9b\n"
    "    movw %ax, %es\n"
    "    movw %ax, 0x2C\n"
    "    movw vorni_aside_bytes, %cx\n"
    "    movw vorni_aside_copy, %ds\n"
    "    xorw %si, %si\n"
    "    xorw %di, %di\n"
    "    rep movsb\n"
    "    pushw %cs\n"
    "    popw %ds\n"
    "    movb $1, %al\n"
    "    jmp 8b\n"
    ".bss\n"
    "vorni_aside_copy: .skip 2\n"
    "vorni_aside_bytes: .skip 2\n"
    "vorni_aside_paragraphs: .skip 2\n"
    ".code16gcc\n"
    ".text\n");
