# VGAMODES.COM: stays resident in front of the video BIOS so that INT 10h
# AH=1Bh (functionality and state information) tells which video modes the
# VGA offers. qemu's VGA BIOS fills the first three bytes of its static
# functionality table with FFh 57h 00h, leaving out modes 10h to 13h although
# it sets mode 12h; IBM's VGA BIOS says FFh E0h 0Fh. The handler copies the
# BIOS's table into its own, puts IBM's three bytes there, and hands out
# that copy. Every other call goes straight to the BIOS.
    .code16
    .include "int10_front.inc"
    .globl _start
_start:
    jmp install

bios_int10:
    .word 0, 0
table:
    .fill 16, 1, 0

handler:
    cmpw $0x1B00, %ax
    je 1f
    ljmp *%cs:bios_int10
1:  pushfw
    lcall *%cs:bios_int10
    cmpb $0x1B, %al
    jne 2f
    pushw %ds
    pushw %es
    pushw %si
    pushw %di
    pushw %cx
    ldsw %es:(%di), %si         # DS:SI: the BIOS's table
    pushw %cs
    popw %es
    movw $table, %di
    movw $16, %cx
    cld
    rep movsb
    movb $0xFF, %cs:table
    movb $0xE0, %cs:table+1
    movb $0x0F, %cs:table+2
    popw %cx
    popw %di
    popw %si
    popw %es
    popw %ds
    movw $table, %es:(%di)      # the caller's state buffer points at the copy
    movw %cs, %es:2(%di)
2:  iret

install:
    install_in_front_of_int10 install
