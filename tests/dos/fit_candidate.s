# The main program of run_hand_off_fit.py's candidates: creates the file
# whose ASCIIZ name follows its code (a marker that it ran) and ends with exit
# code 0. Position independent, for an EXE's load module and a memory image
# alike.
    .code16
    .globl _start
_start:
    call 1f
1:  popw %si
    pushw %cs
    popw %ds
    leaw (name - 1b)(%si), %dx
    xorw %cx, %cx
    movb $0x3C, %ah
    int $0x21
    jc 2f
    movw %ax, %bx
    movb $0x3E, %ah
    int $0x21
2:  movw $0x4C00, %ax
    int $0x21
name:
