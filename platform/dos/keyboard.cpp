// The keyboard watch's handlers and the BIOS keyboard services.
//
// Both handlers hand the byte to judge, which saves every register and the
// flags, switches to a small stack of the program's own (the keyboard
// interrupt can come while DOS or the BIOS runs on theirs) with ESP's high
// word zero, as the compiled code needs, and asks on_keyboard_byte whether
// the byte goes on. No other interrupt comes in meanwhile: judge turns
// interrupts off before it leaves the caller's stack (a BIOS may call the
// intercept with them on, SeaBIOS does, and a timer hook would then run on
// this small stack) and its popfw gives the caller's flag back.
//
// The keyboard intercept (INT 15h AH=4Fh) is called by the BIOS's keyboard
// interrupt with the byte in AL and the carry set: a byte that goes on is
// passed to the intercept found before, with the carry set; a swallowed one
// returns with the carry clear, and the BIOS drops it. Other INT 15h
// functions go straight to the handler found before.
//
// The keyboard interrupt hook (INT 09h) reads the byte at port 60h itself: a
// byte that goes on is passed to the handler found before, which reads the
// same byte again; a swallowed one is acknowledged to the keyboard (bit 7 of
// port 61h pulsed) and the interrupt controller gets its end of interrupt.
#include "platform/keyboard.h"

#include "platform/dos/far_memory.h"
#include "platform/dos/registers.h"

extern "C" {
// The handler found in the vector when the watch was put in (offset,
// segment), where the keys that go on are passed; read through CS.
volatile uint16_t vorni_keyboard_next[2];
// The verdict on the last byte, and the stack of the interrupted code.
volatile uint8_t vorni_keyboard_goes_on;
volatile uint16_t vorni_keyboard_saved_ss;
volatile uint32_t vorni_keyboard_saved_esp;

void vorni_keyboard_intercept_entry();
void vorni_keyboard_interrupt_entry();
}

// judge calls _ZN5vorni16on_keyboard_byteEh, vorni::on_keyboard_byte(unsigned
// char), as the compiled code does: the byte in EAX, the verdict back in AL.

asm(".section .bss.vorni_keyboard_stack,\"aw\",@nobits\n"
    ".balign 4\n"
    ".globl vorni_keyboard_stack, vorni_keyboard_stack_top\n" // KEYCOST.EXE measures it
    "vorni_keyboard_stack:\n"
    // The deepest use, 74 bytes (KEYCOST.EXE on DOSBox and FreeDOS), and
    // the 64-byte margin that tests/dos/run_stack_use.py holds it to,
    // rounded up.
    "    .skip 144\n"
    "vorni_keyboard_stack_top:\n"
    ".text\n"
    ".code16\n"
    "vorni_keyboard_judge:\n" // AL = the byte; keeps every register and the flags
    "    pushfw\n"
    "    cli\n"
    "    movw %ss, %cs:vorni_keyboard_saved_ss\n"
    "    movl %esp, %cs:vorni_keyboard_saved_esp\n"
    "    pushw %cs\n"
    "    popw %ss\n"
    "    movl $vorni_keyboard_stack_top, %esp\n"
    "    pushal\n"
    "    pushw %ds\n"
    "    pushw %es\n"
    "    pushw %fs\n"
    "    pushw %gs\n"
    "    movw %cs, %dx\n"
    "    movw %dx, %ds\n"
    "    movw %dx, %es\n"
    "    cld\n"
    "    movzbl %al, %eax\n"
    "    callw _ZN5vorni16on_keyboard_byteEh\n"
    "    movb %al, vorni_keyboard_goes_on\n"
    "    popw %gs\n"
    "    popw %fs\n"
    "    popw %es\n"
    "    popw %ds\n"
    "    popal\n"
    "    movw %cs:vorni_keyboard_saved_ss, %ss\n"
    "    movl %cs:vorni_keyboard_saved_esp, %esp\n"
    "    popfw\n"
    "    retw\n"
    ".globl vorni_keyboard_intercept_entry\n"
    "vorni_keyboard_intercept_entry:\n"
    "    pushfw\n"
    "    cmpb $0x4F, %ah\n"
    "    je 1f\n"
    "    popfw\n"
    "    ljmpw *%cs:vorni_keyboard_next\n"
    "1:  popfw\n"
    "    callw vorni_keyboard_judge\n"
    "    cmpb $0, %cs:vorni_keyboard_goes_on\n"
    "    je 2f\n"
    "    stc\n"
    "    ljmpw *%cs:vorni_keyboard_next\n"
    "2:  pushw %bp\n"
    "    movw %sp, %bp\n"
    "    andw $0xFFFE, 6(%bp)\n" // the caller's carry clear: swallowed
    "    popw %bp\n"
    "    iretw\n"
    ".globl vorni_keyboard_interrupt_entry\n"
    "vorni_keyboard_interrupt_entry:\n"
    "    pushw %ax\n"
    "    inb $0x60, %al\n"
    "    callw vorni_keyboard_judge\n"
    "    cmpb $0, %cs:vorni_keyboard_goes_on\n"
    "    je 1f\n"
    "    popw %ax\n"
    "    ljmpw *%cs:vorni_keyboard_next\n"
    "1:  inb $0x61, %al\n"
    "    movb %al, %ah\n"
    "    orb $0x80, %al\n"
    "    outb %al, $0x61\n"
    "    movb %ah, %al\n"
    "    outb %al, $0x61\n"
    "    movb $0x20, %al\n"
    "    outb %al, $0x20\n"
    "    popw %ax\n"
    "    iretw\n"
    ".code16gcc\n");

namespace vorni {

namespace {
constexpr uint16_t shift_flags_offset = 0x0017;
constexpr uint16_t keyboard_flags_3_offset = 0x0096;
constexpr uint16_t feature_byte_1_offset = 5;
} // namespace

uint8_t bios_shift_flags() {
    return dos::bios_data_byte<shift_flags_offset>();
}

uint8_t bios_prefix_marks() {
    return dos::bios_data_byte<keyboard_flags_3_offset>() & (bios_mark_e1 | bios_mark_e0);
}

void clear_bios_prefix_marks() {
    const uint8_t flags = dos::bios_data_byte<keyboard_flags_3_offset>();
    dos::set_bios_data_byte<keyboard_flags_3_offset>(
        uint8_t(flags & ~(bios_mark_e1 | bios_mark_e0)));
}

// ES:BX the system configuration table.
uint8_t bios_feature_byte_1() {
    dos::Registers r{0xC000};
    const bool carry = dos::call<vorni_int15>(r);
    if (carry || dos::high_byte(r.ax) != 0) return 0;
    return dos::far_byte(vorni_service_es, uint16_t(r.bx + feature_byte_1_offset));
}

bool network_installed() {
    dos::Registers r{0x0000};
    dos::call<vorni_int2a>(r);
    return dos::high_byte(r.ax) != 0;
}

FarPointer own_keyboard_handler(KeyboardHook hook, FarPointer next) {
    vorni_keyboard_next[0] = next.offset;
    vorni_keyboard_next[1] = next.segment;
    void (*entry)() = hook == KeyboardHook::intercept ? vorni_keyboard_intercept_entry
                                                      : vorni_keyboard_interrupt_entry;
    return FarPointer{dos::offset_of(reinterpret_cast<const void*>(entry)), dos::own_segment()};
}

void keyboard_check_point() {}
void keyboard_idle() {}

} // namespace vorni
