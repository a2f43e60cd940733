// KEYPROBE.EXE: what a real BIOS's keyboard interrupt does with key bytes.
// It hooks the keyboard intercept (INT 15h AH=4Fh), which the BIOS calls
// with each byte from the keyboard before it acts on it, and appends its
// lines to \KEYPROBE.TXT (or the file PROBE_LOG names). The first letter of
// the command tail chooses what it does:
//
//   S  feeds the scripts of key_scripts.cpp through the BIOS, one after the
//      other, each from a clean keyboard state: every byte that arrives from
//      the keyboard is replaced by the script's next one, so the BIOS takes
//      exactly the script's bytes (keys typed in between are dropped). After
//      each script one line of key_scripts.h's form.
//   W  watches as a bystander: every byte goes on to the BIOS unchanged and
//      is noted, up to the Q key's press; then one line "bytes HH HH ...".
//   F  writes the keyboard state as it is now, in the form of a script's
//      line named "now", and hooks nothing.
//   T  sets the keyboard's typematic repeat to start after 250 ms, at 30
//      keys a second (command F3h), so that a key held for a third of a
//      second repeats; writes nothing.
//
// Once its hooks are in, S and W create \KEYREADY.S or \KEYREADY.W (a
// DOSBox host sees it in its mounted directory) and put the letter into the
// BIOS's intra-application byte at 0040h:00F0h (qemu's monitor reads it).
// INT 1Bh and INT 05h are counted, not acted on, and Ctrl+C does nothing;
// the keyboard is left clean after each script and after the watch (no key,
// no lock, an empty buffer, no break flag), and the vectors go back.
#include <cstdint>

#include "platform/dos/far_memory.h"
#include "platform/dos/registers.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "tests/dos/key_scripts.h"
#include "tests/dos/probe_log.h"

extern "C" {
// Read and written through CS by the handlers below.
volatile uint16_t keyprobe_old_15[2];
volatile uint16_t keyprobe_feed_next; // offset of the script's next byte
volatile uint8_t keyprobe_feed_left;  // bytes of the script still to feed
volatile uint8_t keyprobe_watching;
volatile uint8_t keyprobe_seen[256];
volatile uint8_t keyprobe_seen_count;
volatile uint8_t keyprobe_breaks;
volatile uint8_t keyprobe_prints;

void keyprobe_intercept();
void keyprobe_ctrl_break();
void keyprobe_print_screen();
}

asm(".text\n"
    ".code16\n"
    "keyprobe_intercept:\n"
    "    cmpb $0x4F, %ah\n"
    "    jne 9f\n"
    "    cmpb $0, %cs:keyprobe_feed_left\n"
    "    je 5f\n"
    "    pushw %bx\n"
    "    movw %cs:keyprobe_feed_next, %bx\n"
    "    movb %cs:(%bx), %al\n"
    "    popw %bx\n"
    "    incw %cs:keyprobe_feed_next\n"
    "    decb %cs:keyprobe_feed_left\n"
    "    jmp 8f\n"
    "5:  cmpb $0, %cs:keyprobe_watching\n"
    "    je 6f\n"
    "    pushw %bx\n"
    "    movzbw %cs:keyprobe_seen_count, %bx\n"
    "    movb %al, %cs:keyprobe_seen(%bx)\n"
    "    popw %bx\n"
    "    cmpb $0xFF, %cs:keyprobe_seen_count\n"
    "    je 7f\n"
    "    incb %cs:keyprobe_seen_count\n"
    "7:  cmpb $0x10, %al\n" // the Q key's press ends the watch
    "    jne 8f\n"
    "    movb $0, %cs:keyprobe_watching\n"
    "8:  stc\n"
    "    ljmpw *%cs:keyprobe_old_15\n"
    "6:  pushw %bp\n" // neither feeding nor watching: the byte is dropped
    "    movw %sp, %bp\n"
    "    andw $0xFFFE, 6(%bp)\n"
    "    popw %bp\n"
    "    iretw\n"
    "9:  ljmpw *%cs:keyprobe_old_15\n"
    "keyprobe_ctrl_break:\n"
    "    incb %cs:keyprobe_breaks\n"
    "    iretw\n"
    "keyprobe_print_screen:\n"
    "    incb %cs:keyprobe_prints\n"
    "    iretw\n"
    ".code16gcc\n");

namespace vorni {

namespace {
constexpr uint16_t bios_data = 0x0040;
constexpr uint16_t flags_17 = 0x17, flags_18 = 0x18, flags_96 = 0x96;
constexpr uint16_t buffer_head = 0x1A, buffer_tail = 0x1C;
constexpr uint16_t buffer_start = 0x80, buffer_end = 0x82;
constexpr uint16_t application_byte = 0xF0;
constexpr uint16_t break_flag = 0x71;

FarPointer own(void (*handler)()) {
    return FarPointer{dos::offset_of(reinterpret_cast<const void*>(handler)), program_segment()};
}

uint8_t bios_byte(uint16_t offset) {
    return dos::far_byte(bios_data, offset);
}

keyprobe::BiosKeyState state_now() {
    keyprobe::BiosKeyState state;
    asm volatile("cli" ::: "memory");
    state.flags_17 = bios_byte(flags_17);
    state.flags_18 = bios_byte(flags_18);
    state.flags_96 = bios_byte(flags_96);
    uint16_t at = dos::far_word(bios_data, buffer_head);
    const uint16_t tail = dos::far_word(bios_data, buffer_tail);
    const uint16_t start = dos::far_word(bios_data, buffer_start);
    const uint16_t end = dos::far_word(bios_data, buffer_end);
    while (at != tail && state.words < keyprobe::buffer_words_shown) {
        state.buffer[state.words++] = dos::far_word(bios_data, at);
        at = uint16_t(at + 2);
        if (at >= end) at = start;
    }
    asm volatile("sti" ::: "memory");
    state.ctrl_break_calls = keyprobe_breaks;
    state.print_screen_calls = keyprobe_prints;
    return state;
}

// No key down, no lock on, no prefix pending, an empty buffer.
void clean_keyboard_state() {
    asm volatile("cli" ::: "memory");
    dos::set_far_byte(bios_data, flags_17, 0);
    dos::set_far_byte(bios_data, flags_18, 0);
    dos::set_far_byte(bios_data, flags_96, uint8_t(bios_byte(flags_96) & keyprobe::flags_96_kept));
    dos::set_far_word(bios_data, buffer_head, dos::far_word(bios_data, buffer_tail));
    keyprobe_breaks = 0;
    keyprobe_prints = 0;
    asm volatile("sti" ::: "memory");
}

// The state now, then a clean one: a Ctrl+Break that the BIOS took leaves a
// zero word in its buffer and its break flag set, which DOS would take for
// one of its own at the next call.
keyprobe::BiosKeyState taken_state() {
    const keyprobe::BiosKeyState state = state_now();
    clean_keyboard_state();
    dos::set_far_byte(bios_data, break_flag, 0);
    return state;
}

void wait_for_an_interrupt() {
    asm volatile("sti\n\thlt" ::: "memory");
}

void write_line(probe::Log& log, const keyprobe::KeyScript& script,
                const keyprobe::BiosKeyState& state) {
    char text[160];
    keyprobe::describe(script, state, text);
    log.text(text);
    log.line_end();
}

void say_ready(char mode) {
    const char name[] = {'\\', 'K', 'E', 'Y', 'R', 'E', 'A', 'D', 'Y', '.', mode, 0};
    DosResult<FileHandle> marker = dos_create(name, 0);
    if (marker.ok()) (void)dos_close(marker.value);
    dos::set_far_byte(bios_data, application_byte, uint8_t(mode));
}

void feed_scripts(probe::Log& log) {
    for (uint8_t i = 0; i < keyprobe::key_script_count; ++i) {
        const keyprobe::KeyScript& script = keyprobe::key_scripts[i];
        clean_keyboard_state();
        keyprobe_feed_next = dos::offset_of(script.bytes);
        keyprobe_feed_left = script.count;
        while (keyprobe_feed_left != 0) wait_for_an_interrupt();
        write_line(log, script, taken_state());
    }
}

void watch(probe::Log& log) {
    clean_keyboard_state();
    keyprobe_watching = 1;
    while (keyprobe_watching) wait_for_an_interrupt();
    log.text("bytes");
    for (uint16_t i = 0; i < keyprobe_seen_count; ++i) {
        const uint8_t byte = keyprobe_seen[i];
        log.text(" ");
        log.hex(&byte, 1);
    }
    log.line_end();
}

void keyboard_command(uint8_t byte) {
    constexpr uint16_t status_port = 0x64, data_port = 0x60;
    constexpr uint8_t input_full = 0x02;
    for (uint16_t tries = 0xFFFF; tries != 0; --tries) {
        uint8_t status;
        asm volatile("inb %w1, %0" : "=a"(status) : "Nd"(status_port));
        if (!(status & input_full)) break;
    }
    asm volatile("outb %0, %w1" ::"a"(byte), "Nd"(data_port));
}

void fast_typematic() {
    constexpr uint8_t set_typematic = 0xF3, after_250_ms_at_30_a_second = 0x00;
    keyboard_command(set_typematic);
    keyboard_command(after_250_ms_at_30_a_second);
}

// Runs the mode the command tail names; the log is closed when it returns.
void run_mode(char mode) {
    probe::Log log(probe::log_name("\\KEYPROBE.TXT"));
    const keyprobe::KeyScript now{"now", 0, {}};
    if (mode != 'S' && mode != 'W') {
        write_line(log, now, state_now());
        return;
    }
    const FarPointer old_15 = dos_get_vector(0x15);
    const FarPointer old_1b = dos_get_vector(0x1B);
    const FarPointer old_05 = dos_get_vector(0x05);
    keyprobe_old_15[0] = old_15.offset;
    keyprobe_old_15[1] = old_15.segment;
    dos_set_vector(vector_ctrl_c, own_handler(OwnHandler::ctrl_c)); // DOS puts it back
    dos_set_vector(0x1B, own(keyprobe_ctrl_break));
    dos_set_vector(0x05, own(keyprobe_print_screen));
    dos_set_vector(0x15, own(keyprobe_intercept));
    say_ready(mode);
    if (mode == 'S') {
        feed_scripts(log);
    } else {
        watch(log);
        (void)taken_state();
    }
    dos_set_vector(0x15, old_15);
    dos_set_vector(0x1B, old_1b);
    dos_set_vector(0x05, old_05);
    dos::set_far_byte(bios_data, application_byte, 0);
}
} // namespace

void program_main() {
    const CommandTail tail = own_command_tail();
    char mode = 0;
    for (uint8_t i = 1; i <= tail.bytes[0] && !mode; ++i)
        if (tail.bytes[i] != ' ') mode = char(tail.bytes[i] & ~0x20);
    if (mode == 'T')
        fast_typematic();
    else
        run_mode(mode);
    dos_end_process(0);
}

bool on_keyboard_byte(uint8_t) {
    return true;
}

} // namespace vorni
