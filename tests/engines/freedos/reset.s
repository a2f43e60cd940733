# RESET.COM: resets the machine through the keyboard controller, which ends
# qemu when it runs with -no-reboot. The last line of the FreeDOS engine's
# AUTOEXEC.BAT, after the scenario's batch file.
    .code16
    .globl _start
_start:
1:  inb $0x64, %al      # wait until the controller takes a command
    testb $0x02, %al
    jnz 1b
    movb $0xFE, %al     # pulse the reset line
    outb %al, $0x64
2:  jmp 2b              # and wait for it
