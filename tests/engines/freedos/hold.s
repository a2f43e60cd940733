# HOLD.COM: stays resident holding PARAGRAPHS paragraphs of memory (set when
# it is assembled, --defsym PARAGRAPHS=N), so that the programs started after
# it find that much less: the FreeDOS engine's way to a machine short of
# memory. It frees its environment first.
    .code16
    .globl _start
_start:
    movw 0x2C, %es
    movb $0x49, %ah
    int $0x21
    movw $PARAGRAPHS, %dx
    movw $0x3100, %ax
    int $0x21
