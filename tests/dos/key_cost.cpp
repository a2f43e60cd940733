// KEYCOST.EXE: how many instructions the keyboard watch's handler runs for
// one byte, counted exactly with the trap flag (each instruction ends in
// INT 01h, which counts it). The handler is the program's own, entered as
// the BIOS enters the keyboard intercept (INT 15h AH=4Fh) and passing the
// bytes that go on to a stand-in that returns at once. Writes one line per
// byte to \KEYCOST.TXT: "NAME BYTE COUNT" (hexadecimal), the count without
// the frame of the call; then "keyboard-stack-open OPEN STEPS": the bytes
// once more, trapped and entered with interrupts on as SeaBIOS enters the
// intercept, OPEN the instructions of STEPS that ran on the handler's stack
// with interrupts still on (where a timer hook would land on it); then the
// same bytes again without the trap (whose frames would land on the
// handler's stack), the handler's own stack painted first, and a last line
// "keyboard-stack DEPTH SIZE": the deepest use of that stack and its size in
// bytes. Linked with VORNI040.EXE's logic, with --wrap for program_main.
#include <cstdint>

#include "platform/dos/far_memory.h"
#include "platform/dos/registers.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/process.h"

extern "C" {
extern uint8_t vorni_keyboard_stack[];
extern uint8_t vorni_keyboard_stack_top[];
volatile uint32_t keycost_steps;
volatile uint32_t keycost_open_steps; // trapped on the handler's stack, interrupts on
volatile uint16_t keycost_target[2];  // the entry called: offset, segment
void keycost_trap();
void keycost_return();
}

asm(".text\n"
    ".code16\n"
    "keycost_trap:\n"
    "    incl %cs:keycost_steps\n"
    "    pushw %bp\n"
    "    movw %sp, %bp\n"
    "    testw $0x0200, 6(%bp)\n" // the trapped instruction's interrupt flag
    "    jz 1f\n"
    "    cmpw $vorni_keyboard_stack, %bp\n" // its stack: SP = BP + 8
    "    jb 1f\n"
    "    cmpw $vorni_keyboard_stack_top - 8, %bp\n"
    "    ja 1f\n"
    "    incl %cs:keycost_open_steps\n"
    "1:  popw %bp\n"
    "    iretw\n"
    "keycost_return:\n"
    "    iretw\n"
    ".code16gcc\n");

namespace vorni {

namespace {
constexpr uint16_t bios_data = 0x0040;
constexpr uint16_t shift_flags = 0x17, keyboard_flags_3 = 0x96;

struct Case {
    const char* name;
    uint8_t byte;
    uint8_t shift_flags;
    uint8_t prefix_marks;
};
// In order: the tracker remembers the presses for their releases.
const Case cases[] = {
    {"letter-press", 0x1E, 0x00, 0},
    {"letter-release", 0x9E, 0x00, 0},
    {"prefix-e0", 0xE0, 0x00, 0},
    {"ctrl-break-press", 0x46, 0x04, 0},
    {"ctrl-break-release", 0xC6, 0x04, 0},
    {"break-key-press", 0x46, 0x04, bios_mark_e0},
    {"pause-key-45h", 0x45, 0x00, bios_mark_e1},
    {"ctrl-prtsc-press", 0x37, 0x04, 0},
};

FarPointer own(void (*code)()) {
    return FarPointer{dos::offset_of(reinterpret_cast<const void*>(code)), program_segment()};
}

constexpr uint16_t trap_flag = 0x0100;
constexpr uint16_t interrupt_flag = 0x0200;
constexpr uint8_t paint = 0xA5;

// The instructions from the far call of `target` with AX = `ax` to the
// first instruction after its return, counted one by one when `flags` holds
// the trap flag; interrupts off unless `flags` holds their flag.
uint32_t steps_of(FarPointer target, uint16_t ax, uint16_t flags = trap_flag) {
    keycost_target[0] = target.offset;
    keycost_target[1] = target.segment;
    keycost_steps = 0;
    asm volatile("pushfw\n\t"
                 "cli\n\t"
                 "pushfw\n\t"
                 "popw %%bx\n\t"
                 "orw %w1, %%bx\n\t"
                 "pushw %%bx\n\t"
                 "popfw\n\t"  // traps from the next instruction on
                 "pushfw\n\t" // the frame of an interrupt
                 "stc\n\t"
                 "lcallw *%%cs:keycost_target\n\t"
                 "pushfw\n\t"
                 "popw %%bx\n\t"
                 "andw $0xFCFF, %%bx\n\t"
                 "pushw %%bx\n\t"
                 "popfw\n\t"
                 "popfw"
                 :
                 : "a"(ax), "r"(flags)
                 : "ebx", "memory", "cc");
    return keycost_steps;
}

// One case's byte through `entry` with its shift state in the BIOS data
// area, which is put back afterwards; the instructions when `flags` holds
// the trap flag.
uint32_t run_case(const Case& c, FarPointer entry, uint16_t flags) {
    const uint8_t old_17 = dos::far_byte(bios_data, shift_flags);
    const uint8_t old_96 = dos::far_byte(bios_data, keyboard_flags_3);
    asm volatile("cli" ::: "memory");
    dos::set_far_byte(bios_data, shift_flags, c.shift_flags);
    dos::set_far_byte(bios_data, keyboard_flags_3,
                      uint8_t((old_96 & ~(bios_mark_e1 | bios_mark_e0)) | c.prefix_marks));
    const uint32_t steps = steps_of(entry, uint16_t(0x4F00 | c.byte), flags);
    dos::set_far_byte(bios_data, shift_flags, old_17);
    dos::set_far_byte(bios_data, keyboard_flags_3, old_96);
    asm volatile("sti" ::: "memory");
    return steps;
}

// The deepest use of the handler's own stack over every case.
uint16_t keyboard_stack_depth(FarPointer entry) {
    for (uint8_t* p = vorni_keyboard_stack; p < vorni_keyboard_stack_top; ++p) *p = paint;
    for (const Case& c : cases) (void)run_case(c, entry, 0);
    const uint8_t* p = vorni_keyboard_stack;
    while (p < vorni_keyboard_stack_top && *p == paint) ++p;
    return static_cast<uint16_t>(vorni_keyboard_stack_top - p);
}

class Text {
  public:
    void put(const char* s) {
        while (*s) bytes_[length_++] = *s++;
    }
    void hex(uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            bytes_[length_++] = "0123456789ABCDEF"[(value >> shift) & 15];
    }
    void write_to(const char* dos_name) const {
        DosResult<FileHandle> file = dos_create(dos_name, 0);
        if (!file.ok()) return;
        (void)dos_write(file.value, bytes_, length_);
        (void)dos_close(file.value);
    }

  private:
    char bytes_[512];
    uint16_t length_ = 0;
};
} // namespace

} // namespace vorni

extern "C" [[noreturn]] void __wrap__ZN5vorni12program_mainEv() {
    using namespace vorni;
    Text text;
    const FarPointer old_trap = dos_get_vector(0x01);
    dos_set_vector(0x01, own(keycost_trap));
    const FarPointer entry = own_keyboard_handler(KeyboardHook::intercept, own(keycost_return));
    // The call and its return alone: a target that returns at once.
    const uint32_t frame = steps_of(own(keycost_return), 0x4F00);
    for (const Case& c : cases) {
        const uint32_t steps = run_case(c, entry, trap_flag);
        text.put(c.name);
        text.put(" ");
        text.hex(c.byte, 2);
        text.put(" ");
        text.hex(steps - frame, 4);
        text.put("\r\n");
    }
    keycost_open_steps = 0;
    uint32_t open_pass_steps = 0;
    for (const Case& c : cases) open_pass_steps += run_case(c, entry, trap_flag | interrupt_flag);
    dos_set_vector(0x01, old_trap);
    text.put("keyboard-stack-open ");
    text.hex(keycost_open_steps, 4);
    text.put(" ");
    text.hex(open_pass_steps, 4);
    text.put("\r\n");
    text.put("keyboard-stack ");
    text.hex(keyboard_stack_depth(entry), 4);
    text.put(" ");
    text.hex(uint16_t(vorni_keyboard_stack_top - vorni_keyboard_stack), 4);
    text.put("\r\n");
    text.write_to("\\KEYCOST.TXT");
    dos_end_process(0);
}
