# TYPEAHD.COM KEYS: puts a key into the BIOS's keyboard buffer (INT 16h
# AH=05h) for each character of its command tail after the blank, as if
# typed ahead: '^' stands for Enter (1C0Dh), '_' for the space bar (3920h),
# '~' for the Up key (4800h, an extended key), any other character for
# itself with no scan code.
    .code16
    .globl _start
_start:
    movzbw 0x80, %di
    addw $0x81, %di         # the tail's end
    movw $0x82, %si         # its first character after the blank
1:  cmpw %di, %si
    jae 9f
    lodsb
    movb %al, %cl
    movb $0, %ch
    cmpb $'^', %al
    jne 2f
    movw $0x1C0D, %cx
2:  cmpb $'_', %al
    jne 3f
    movw $0x3920, %cx
3:  cmpb $'~', %al
    jne 4f
    movw $0x4800, %cx
4:  movb $0x05, %ah
    int $0x16
    jmp 1b
9:  movw $0x4C00, %ax
    int $0x21
