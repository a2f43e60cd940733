# KEYSLEFT.COM NAME: takes every key still in the BIOS's keyboard buffer
# (INT 16h AH=01h, AH=00h) and writes their characters, 00h for an extended
# key, into the new file NAME.
    .code16
    .globl _start
_start:
    movw $keys, %di
1:  movb $0x01, %ah
    int $0x16
    jz 2f
    movb $0x00, %ah
    int $0x16
    stosb
    jmp 1b
2:  movzbw 0x80, %bx
    movb $0, 0x81(%bx)      # the name ends where the tail does
    movw $0x82, %dx
    xorw %cx, %cx
    movb $0x3C, %ah
    int $0x21
    jc 9f
    movw %ax, %bx
    movw %di, %cx
    subw $keys, %cx
    movw $keys, %dx
    movb $0x40, %ah
    int $0x21
    movb $0x3E, %ah
    int $0x21
9:  movw $0x4C00, %ax
    int $0x21
keys:
