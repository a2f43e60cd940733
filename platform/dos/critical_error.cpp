// A critical error leaves DOS the documented way: the handler drops the
// INT 24h frame (IP, CS, FLAGS), pops the program's AX, BX, CX, DX, SI, DI,
// BP, DS, ES that DOS saved at the INT 21h and returns past that INT 21h with
// IRET, on the program's own stack. DOS stays unsteady until a call above
// 0Ch, which vorni_leave_critical_error makes before the logic sees the error.
#include "platform/dos/critical_error.h"

#include "platform/dos/registers.h"
#include "platform/dos_error.h"
#include "platform/interrupts.h"

extern "C" {
// Written by the handler through CS (DS is DOS's there), read after the call.
volatile uint8_t vorni_critical_pending = 0;
volatile uint8_t vorni_critical_abandon = 0;
volatile uint8_t vorni_critical_abandoned = 0;
volatile uint8_t vorni_critical_code = 0;
volatile uint16_t vorni_critical_device_attributes = 0;
}

asm(".text\n"
    ".code16\n"
    ".globl vorni_critical_error_entry\n"
    "vorni_critical_error_entry:\n"
    "    movw %di, %ax\n"
    "    movb %al, %cs:vorni_critical_code\n"
    "    movw %bp, %ds\n" // BP:SI is the device header; its attributes at +4
    "    movw 4(%si), %ax\n"
    "    movw %ax, %cs:vorni_critical_device_attributes\n"
    // While critical errors are abandoned (during a stop, around a write to
    // redirected output) the call only fails.
    "    cmpb $0, %cs:vorni_critical_abandon\n"
    "    je 1f\n"
    "    movb $1, %cs:vorni_critical_abandoned\n"
    "    jmp 2f\n"
    "1:  movb $1, %cs:vorni_critical_pending\n"
    "2:\n"
    "    addw $6, %sp\n"
    "    popw %ax\n"
    "    popw %bx\n"
    "    popw %cx\n"
    "    popw %dx\n"
    "    popw %si\n"
    "    popw %di\n"
    "    popw %bp\n"
    "    popw %ds\n"
    "    popw %es\n"
    "    iretw\n"
    ".code16gcc\n");

namespace {
constexpr uint16_t device_attribute_character = 0x8000;
} // namespace

// Called by the INT 21h stub (registers.cpp) and check_critical_error after a
// call during which the handler marked an error: DOS is steadied with one
// harmless call (AH=19h, above 0Ch) and the logic gets the error.
extern "C" [[noreturn]] void vorni_leave_critical_error() {
    const vorni::CriticalError error{
        vorni_critical_code, (vorni_critical_device_attributes & device_attribute_character) != 0};
    vorni_critical_pending = 0;
    (void)vorni::dos::ax_of(0x1900);
    vorni::on_critical_error(error);
}

namespace vorni::dos {

void check_critical_error() {
    if (vorni_critical_pending) vorni_leave_critical_error();
}

} // namespace vorni::dos

namespace vorni {

void set_critical_errors_abandoned(bool on) {
    vorni_critical_abandon = on ? 1 : 0;
}

bool critical_errors_abandoned() {
    return vorni_critical_abandon != 0;
}

} // namespace vorni
