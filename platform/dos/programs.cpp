// Program services of DOS: the environment, the file-name parser, the
// command tail and load-and-execute of a child.
#include "platform/programs.h"

#include "core/bytes.h"
#include "platform/dos/environment.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/process_header.h"
#include "platform/dos/registers.h"

namespace vorni {

using dos::call_dos;
using dos::offset_of;

asm(".globl vorni_process_header\n"
    ".set vorni_process_header, 0\n");

namespace {
// DOS 2 comes back from a child with every register changed but CS:IP, so
// the stack pointer is kept here, through CS. SS is the program's segment.
uint32_t exec_saved_esp = 0;

} // namespace

// Out of line: the callers walk the environment byte by byte, and the two far
// reads inlined in each of their loops cost more than the call.
[[gnu::noinline]] uint8_t environment_byte(uint16_t offset) {
    return dos::far_byte(dos::vorni_process_header.environment, offset);
}

uint16_t dos_parse_file_name(const char* text, uint8_t flags, FileControlBlock& fcb,
                             bool& drive_invalid) {
    dos::IndexRegisters r{{uint16_t(0x2900 | flags)}, offset_of(text), offset_of(fcb.bytes)};
    call_dos(r);
    drive_invalid = dos::low_byte(r.ax) == 0xFF;
    return static_cast<uint16_t>(r.si - offset_of(text));
}

CommandTail own_command_tail() {
    CommandTail tail;
    constexpr uint16_t psp_tail_bytes = sizeof dos::vorni_process_header.command_tail;
    copy_bytes(tail.bytes, dos::vorni_process_header.command_tail, psp_tail_bytes);
    tail.bytes[psp_tail_bytes] = 0;
    return tail;
}

DosStatus dos_execute(const char* program, const CommandTail& tail, const FileControlBlock& first,
                      const FileControlBlock& second) {
    const bool aside = dos::vorni_set_environment_aside();
    uint16_t ax;
    uint16_t dx = offset_of(program);
    uint16_t cx = offset_of(tail.bytes);
    uint16_t si = offset_of(first.bytes);
    uint16_t di = offset_of(second.bytes);
    bool carry;
    // The parameter block (ES:BX) is pushed onto the stack below the saved
    // stack pointer, in pushes rather than stores: the environment word 0
    // (the program's own), then the far pointers to the tail and the blocks.
    asm volatile("movw $0x4B00, %%ax\n\t"
                 "pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movl %%esp, %%cs:%[saved_esp]\n\t"
                 "pushw %%cs\n\t"
                 "pushw %%di\n\t"
                 "pushw %%cs\n\t"
                 "pushw %%si\n\t"
                 "pushw %%cs\n\t"
                 "pushw %%cx\n\t"
                 "pushw $0\n\t"
                 "movw %%sp, %%bx\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es\n\t"
                 "int $0x21\n\t"
                 // Only moves from here on: the carry flag stays DOS's.
                 "movw %%cs, %%bx\n\t"
                 "cli\n\t"
                 "movw %%bx, %%ss\n\t"
                 "movl %%cs:%[saved_esp], %%esp\n\t"
                 "sti\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp"
                 : "=@ccc"(carry), "=&a"(ax), "+d"(dx), "+c"(cx), "+S"(si),
                   "+D"(di), [saved_esp] "=m"(exec_saved_esp)
                 :
                 : "ebx", "memory", "cc");
    if (aside && !dos::vorni_put_environment_back()) return {DosError::not_enough_memory};
    if (carry) return {DosError(ax)};
    return {};
}

} // namespace vorni
