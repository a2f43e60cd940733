# LEAVE.COM: stays resident so that the next program started finds exactly
# PARAGRAPHS paragraphs for its own block (set when it is assembled, --defsym
# PARAGRAPHS=N), on any DOS engine. Below that block it leaves a hole of
# HOLE paragraphs, where DOS puts the next program's environment (the first
# free block that holds it): the program's block is then the largest free
# block, PARAGRAPHS long, whatever its environment's size. It frees its own
# environment first and keeps its block and a filler block of the memory
# between the hole and the block it leaves. Exit code 1, not resident, when
# there is not that much memory.
    .code16
    .set HOLE, 0x100
    .set OWN, 0x20          # its process header and code
    .globl _start
_start:
    movw 0x2C, %es          # the environment
    movb $0x49, %ah
    int $0x21
    pushw %cs
    popw %es
    movw $OWN, %bx          # its own block shrunk to its code
    movb $0x4A, %ah
    int $0x21
    jc 9f
    movw $HOLE, %bx         # the hole, taken for now
    movb $0x48, %ah
    int $0x21
    jc 9f
    movw %ax, %si
    movw $0xFFFF, %bx       # the largest free block, in BX
    movb $0x48, %ah
    int $0x21
    subw $(PARAGRAPHS + 1), %bx
    jbe 9f
    movb $0x48, %ah         # the filler: all of it but what is left
    int $0x21
    jc 9f
    movw %si, %es           # the hole given back
    movb $0x49, %ah
    int $0x21
    movw $OWN, %dx
    movw $0x3100, %ax
    int $0x21
9:  movw $0x4C01, %ax
    int $0x21
