# FONT737.COM: stays resident in front of the video BIOS so that text in the
# graphics modes shows code page 737, as a Greek user's DISPLAY driver makes
# it. A VGA BIOS draws a graphics mode's characters from the font that the
# INT 43h vector points at, and points it at its own code page 437 font at
# every mode set; after a mode set with 16-line characters the handler
# points it at the 8x16 code page 737 font that follows this program's code
# (256 glyphs of 16 bytes, appended when the program is built). Every other
# call goes straight to the BIOS.
    .code16
    .include "int10_front.inc"
    .globl _start
_start:
    jmp install

bios_int10:
    .word 0, 0

handler:
    testb %ah, %ah
    jz 1f
    ljmp *%cs:bios_int10
1:  pushfw
    lcall *%cs:bios_int10
    pushw %ds
    pushw %ax
    xorw %ax, %ax
    movw %ax, %ds
    cmpb $16, 0x485             # BIOS data: the character height
    jne 2f
    movw $font, 0x43 * 4
    movw %cs, 0x43 * 4 + 2
2:  popw %ax
    popw %ds
    iret

install:
    install_in_front_of_int10 font+256*16

font:
