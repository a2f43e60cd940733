// STACKUSE.EXE: VORNI040.EXE with its stack measured. Before the program
// runs, the stack below the entry frame is painted with a pattern; when the
// process ends, the depth down to the lowest byte no longer holding the
// pattern (the deepest point the program, and every interrupt handler that
// ran on its stack, reached) is written as four hexadecimal digits and CR LF
// to \STACKUSE.TXT on the current drive. Linked with
// --wrap for program_main and dos_end_process.
#include <cstdint>

#include "platform/files.h"
#include "platform/process.h"

extern "C" uint8_t vorni_stack_bottom[];
extern "C" uint8_t vorni_stack_top[];

namespace {
constexpr uint8_t paint = 0xA5;
// Bytes below the current stack pointer left as they are while painting: the
// painting function's own frame lies above it.
constexpr uint16_t paint_gap_bytes = 64;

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

void write_depth_file(uint16_t depth) {
    char line[] = "0000\r\n";
    for (int i = 0; i < 4; ++i) line[3 - i] = "0123456789ABCDEF"[(depth >> (4 * i)) & 15];
    vorni::DosResult<vorni::FileHandle> file = vorni::dos_create("\\STACKUSE.TXT", 0);
    if (!file.ok()) return;
    (void)vorni::dos_write(file.value, line, sizeof line - 1);
    (void)vorni::dos_close(file.value);
}
} // namespace

extern "C" {
[[noreturn]] void __real__ZN5vorni12program_mainEv();
[[noreturn]] void __real__ZN5vorni15dos_end_processEh(uint8_t exit_code);

// vorni::program_main()
[[noreturn]] void __wrap__ZN5vorni12program_mainEv() {
    for (uint8_t* p = vorni_stack_bottom; p < stack_pointer() - paint_gap_bytes; ++p) *p = paint;
    __real__ZN5vorni12program_mainEv();
}

// vorni::dos_end_process(uint8_t)
[[noreturn]] void __wrap__ZN5vorni15dos_end_processEh(uint8_t exit_code) {
    write_depth_file(deepest_use_bytes());
    __real__ZN5vorni15dos_end_processEh(exit_code);
}
}
