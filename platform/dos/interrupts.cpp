// Interrupt vectors through DOS, and the program's Ctrl+C, divide-error and
// overflow handlers. The two faults can only come from the program's own
// code, so SS:SP is already the program's stack; the handlers set DS and ES
// to the program's segment, restore the state the compiled code expects
// (direction flag clear, interrupts on) and go to the logic, never back.
#include "platform/interrupts.h"

#include "platform/dos/critical_error.h"
#include "platform/dos/registers.h"

extern "C" void vorni_ctrl_c_entry();
extern "C" void vorni_divide_error_entry();
extern "C" void vorni_overflow_entry();

// _ZN5vorni15on_divide_errorEv and _ZN5vorni11on_overflowEv are
// vorni::on_divide_error() and vorni::on_overflow().
asm(".text\n"
    ".code16\n"
    ".globl vorni_ctrl_c_entry\n"
    "vorni_ctrl_c_entry:\n"
    "    iretw\n"
    ".globl vorni_divide_error_entry\n"
    "vorni_divide_error_entry:\n"
    "    movw %cs, %ax\n"
    "    movw %ax, %ds\n"
    "    movw %ax, %es\n"
    "    cld\n"
    "    sti\n"
    "    callw _ZN5vorni15on_divide_errorEv\n"
    ".globl vorni_overflow_entry\n"
    "vorni_overflow_entry:\n"
    "    movw %cs, %ax\n"
    "    movw %ax, %ds\n"
    "    movw %ax, %es\n"
    "    cld\n"
    "    sti\n"
    "    callw _ZN5vorni11on_overflowEv\n"
    ".code16gcc\n");

namespace vorni {

using dos::call_dos;
using dos::Registers;

// ES:BX the handler.
FarPointer dos_get_vector(uint8_t vector) {
    Registers r{uint16_t(0x3500 | vector)};
    call_dos(r);
    return FarPointer{r.bx, vorni_service_es};
}

// DS:DX the handler: DS from CX, which the service does not read; the stub
// puts the program's segment back.
void dos_set_vector(uint8_t vector, FarPointer handler) {
    uint16_t ax = uint16_t(0x2500 | vector);
    uint16_t segment = handler.segment;
    uint16_t offset = handler.offset;
    asm volatile("movw %w[segment], %%ds\n\t"
                 "callw vorni_int21"
                 : "+a"(ax), [segment] "+c"(segment), "+d"(offset)
                 :
                 : "ebx", "memory", "cc");
}

FarPointer own_handler(OwnHandler handler) {
    // In the order of OwnHandler.
    static void (*const entries[])() = {vorni_ctrl_c_entry, vorni_divide_error_entry,
                                        vorni_overflow_entry, dos::vorni_critical_error_entry};
    const void* entry = reinterpret_cast<const void*>(entries[uint8_t(handler)]);
    return FarPointer{dos::offset_of(entry), dos::own_segment()};
}

} // namespace vorni
