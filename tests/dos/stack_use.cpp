// STACKUSE.EXE: VORNI040.EXE with its stack measured. Before the program
// runs, the stack below the entry frame is painted with a pattern and INT 21h
// is hooked. When the process ends (AH=4Ch from its own code, not from a
// command interpreter it runs) or the hand-off has DOS load the
// main program over it (AX=4B03h), the hook puts DOS's vector back, measures
// the depth down to the lowest byte no longer holding the pattern (the
// deepest point the program, and every interrupt handler that ran on its
// stack, reached) and writes it with the stack's size, as two groups of four
// hexadecimal digits and CR LF, to D:\STACKUSE.TXT; then DOS's handler goes
// on. The hook runs on a stack of its own: at the load the caller is the
// hand-off's loader, on the loader's stack in another segment. Linked with
// --wrap for program_main, which the start-up code calls.
#include <cstdint>

#include "platform/dos/registers.h"
#include "platform/files.h"
#include "platform/interrupts.h"

extern "C" {
extern uint8_t vorni_stack_bottom[];
extern uint8_t vorni_stack_top[];
// DOS's handler (offset, segment), read through CS.
volatile uint16_t vorni_stack_use_dos[2];
volatile uint16_t vorni_stack_use_saved_ss;
volatile uint32_t vorni_stack_use_saved_esp;
void vorni_stack_use_hook();
void vorni_stack_use_report();
[[noreturn]] void __real__ZN5vorni12program_mainEv();
}

// On the way to vorni_stack_use_report every register, the flags and the
// stack are kept for the DOS call that goes on.
asm(".section .bss.vorni_stack_use_stack,\"aw\",@nobits\n"
    ".balign 4\n"
    "    .skip 512\n"
    "vorni_stack_use_stack_top:\n"
    ".text\n"
    ".code16\n"
    "vorni_stack_use_hook:\n"
    "    cmpw $0x4B03, %ax\n"
    "    je 1f\n"
    "    cmpb $0x4C, %ah\n"
    "    jne 2f\n"
    // Only the program's own end: a command interpreter that it runs ends
    // through this hook too, and the program goes on after it.
    "    pushw %bp\n"
    "    movw %sp, %bp\n"
    "    pushw %ax\n"
    "    movw %cs, %ax\n"
    "    cmpw %ax, 4(%bp)\n"
    "    popw %ax\n"
    "    popw %bp\n"
    "    je 1f\n"
    "2:  ljmpw *%cs:vorni_stack_use_dos\n"
    "1:  pushfw\n"
    "    movw %ss, %cs:vorni_stack_use_saved_ss\n"
    "    movl %esp, %cs:vorni_stack_use_saved_esp\n"
    "    pushw %cs\n"
    "    popw %ss\n"
    "    movl $vorni_stack_use_stack_top, %esp\n"
    "    pushal\n"
    "    pushw %ds\n"
    "    pushw %es\n"
    "    movw %cs, %dx\n"
    "    movw %dx, %ds\n"
    "    movw %dx, %es\n"
    "    cld\n"
    "    callw vorni_stack_use_report\n"
    "    popw %es\n"
    "    popw %ds\n"
    "    popal\n"
    "    movw %cs:vorni_stack_use_saved_ss, %ss\n"
    "    movl %cs:vorni_stack_use_saved_esp, %esp\n"
    "    popfw\n"
    "    ljmpw *%cs:vorni_stack_use_dos\n"
    ".code16gcc\n");

namespace {
constexpr uint8_t paint = 0xA5;
// Bytes below the current stack pointer left as they are while painting: the
// painting function's own frame lies above it.
constexpr uint16_t paint_gap_bytes = 64;
constexpr uint8_t dos_vector = 0x21;

uint8_t* stack_pointer() {
    uint8_t* sp;
    asm volatile("movl %%esp, %0" : "=r"(sp));
    return sp;
}

uint16_t deepest_use_bytes() {
    const uint8_t* p = vorni_stack_bottom;
    while (p < vorni_stack_top && *p == paint) ++p;
    return static_cast<uint16_t>(vorni_stack_top - p);
}

void put_hex4(char* at, uint16_t value) {
    for (int i = 0; i < 4; ++i) at[3 - i] = "0123456789ABCDEF"[(value >> (4 * i)) & 15];
}

void write_depth_file(uint16_t depth, uint16_t size) {
    char line[] = "0000 0000\r\n";
    put_hex4(line, depth);
    put_hex4(line + 5, size);
    vorni::DosResult<vorni::FileHandle> file = vorni::dos_create("D:\\STACKUSE.TXT", 0);
    if (!file.ok()) return;
    (void)vorni::dos_write(file.value, line, sizeof line - 1);
    (void)vorni::dos_close(file.value);
}
} // namespace

extern "C" {
void vorni_stack_use_report() {
    const uint16_t depth = deepest_use_bytes();
    vorni::dos_set_vector(dos_vector, {vorni_stack_use_dos[0], vorni_stack_use_dos[1]});
    write_depth_file(depth, uint16_t(vorni_stack_top - vorni_stack_bottom));
}

// vorni::program_main()
[[noreturn]] void __wrap__ZN5vorni12program_mainEv() {
    for (uint8_t* p = vorni_stack_bottom; p < stack_pointer() - paint_gap_bytes; ++p) *p = paint;
    const vorni::FarPointer dos = vorni::dos_get_vector(dos_vector);
    vorni_stack_use_dos[0] = dos.offset;
    vorni_stack_use_dos[1] = dos.segment;
    vorni::dos_set_vector(
        dos_vector, {vorni::dos::offset_of(reinterpret_cast<const void*>(&vorni_stack_use_hook)),
                     vorni::dos::own_segment()});
    __real__ZN5vorni12program_mainEv();
}
}
