/*
 * Gives the DOS probe programs an appending log and the routines that fill it with what DOS handed
 * the program. The entry code saves AX before the start-up code runs, and the reports read the
 * program segment, environment block, interrupt table and memory chain through far pointers. Text
 * and hexadecimal output alike end in Log::bytes, which writes to the file and, on request, to
 * standard output. Environment variables choose the log's name and whether to wait for a key. A
 * log that cannot be opened drops its file output silently.
 */
#include "tests/dos/probe_log.h"

#include "platform/console.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/registers.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/programs.h"

extern "C" {
// In .data, not .bss: the start-up code clears .bss after the entry wrote it.
[[gnu::section(".data.vorni_probe_entry_ax")]] uint16_t vorni_probe_entry_ax = 0;
}

// AX has to be stored before _start runs, since that code may change it. The store goes through CS
// and so does not depend on DS. In a program linked with another entry the word stays 0.
asm(".section .text.entry,\"ax\",@progbits\n"
    ".code16\n"
    ".globl vorni_probe_entry\n"
    "vorni_probe_entry:\n"
    "    movw %ax, %cs:vorni_probe_entry_ax\n"
    "    jmp _start\n"
    ".code16gcc\n"
    ".text\n");

namespace vorni::probe {

namespace {
constexpr uint16_t psp_environment = 0x2C;
constexpr uint16_t psp_first_fcb = 0x5C;
constexpr uint16_t fcb_report_bytes = 16;
constexpr uint16_t psp_bytes = 0x100;
constexpr uint16_t vector_count = 256;
// Ends the walk of the memory chain even when damaged blocks lead it in a circle.
constexpr uint16_t chain_blocks_at_most = 64;

uint16_t length_of(const char* bytes) {
    uint16_t n = 0;
    while (bytes[n]) ++n;
    return n;
}

// Far bytes in hex, from segment:offset.
void far_hex(Log& log, uint16_t segment, uint16_t offset, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t byte = dos::far_byte(segment, uint16_t(offset + i));
        log.hex(&byte, 1);
    }
}

void report_control_block(Log& log, const char* label, uint16_t offset) {
    log.text(label);
    far_hex(log, dos::own_segment(), offset, fcb_report_bytes);
    log.line_end();
}

// Bytes of the environment block up to the end of the program's name (from
// DOS 3 on, after the strings' empty string and the count word), or up to the
// empty string under DOS 2.
uint16_t environment_bytes(uint16_t environment) {
    // Under DOS 3 and later, the strings "A=1" and the name "X" give 9: four bytes for the string
    // with its zero, one for the empty string, two for the count word, two for the name with its
    // zero. Under DOS 2 the same block gives 5.
    uint16_t offset = 0;
    while (dos::far_byte(environment, offset) != 0) {
        while (dos::far_byte(environment, offset) != 0) ++offset;
        ++offset;
    }
    ++offset;
    if (dos_version().major < 3) return offset;
    offset = uint16_t(offset + 2);
    while (dos::far_byte(environment, offset) != 0) ++offset;
    return uint16_t(offset + 1);
}

// INT 21h AH=52h: the first block of the chain is the word before ES:BX.
uint16_t first_arena_segment() {
    dos::Registers r{0x5200};
    dos::call_dos(r);
    // ES as the call left it comes from vorni_service_es, so it is read before another DOS call
    // can replace it.
    return dos::far_word(vorni_service_es, uint16_t(r.bx - 2));
}
} // namespace

uint16_t entry_ax() {
    return vorni_probe_entry_ax;
}

void report_control_blocks(Log& log) {
    report_control_block(log, "fcb1=", psp_first_fcb);
    report_control_block(log, "fcb2=", psp_first_fcb + fcb_report_bytes);
    log.text("ax=");
    log.hex_word(entry_ax());
    log.line_end();
}

void report_environment_block(Log& log) {
    const uint16_t environment = dos::far_word(dos::own_segment(), psp_environment);
    log.text("environment=");
    far_hex(log, environment, 0, environment_bytes(environment));
    log.line_end();
}

void report_machine(Log& log) {
    const uint16_t psp = dos::own_segment();
    log.text("psp=");
    far_hex(log, psp, 0, psp_bytes);
    log.line_end();

    report_environment_block(log);
    const uint16_t environment = dos::far_word(psp, psp_environment);
    log.text("environment_paragraphs=");
    // A memory block's header lies one paragraph below its data, with the size in paragraphs at
    // offset 3.
    log.hex_word(dos::far_word(uint16_t(environment - 1), 3));
    log.line_end();

    log.text("vectors=");
    far_hex(log, 0, 0, vector_count * 4);
    log.line_end();

    uint16_t arena = first_arena_segment();
    for (uint16_t n = 0; n < chain_blocks_at_most; ++n) {
        const uint8_t type = dos::far_byte(arena, 0);
        log.text("block=");
        log.hex_word(arena);
        log.text(" ");
        log.bytes(&type, 1);
        log.text(" ");
        log.hex_word(dos::far_word(arena, 1));
        log.text(" ");
        log.hex_word(dos::far_word(arena, 3));
        log.text(" ");
        far_hex(log, arena, 8, 8);
        log.line_end();
        // Tested after the line is written, so the chain's last block, whose type is not 'M', is
        // logged too.
        if (type != 'M') break;
        // The size leaves out the header's own paragraph: a header at 0200h with size 0010h is
        // followed by one at 0211h.
        arena = uint16_t(arena + dos::far_word(arena, 3) + 1);
    }
}

Log::Log(const char* dos_name, bool echo) : handle_(-1), echo_(echo) {
    // An existing file is opened first because creating it would empty it; the seek to the end
    // then makes the new lines follow the old ones.
    DosResult<FileHandle> opened = dos_open(dos_name, FileAccess::write_only);
    if (!opened.ok()) opened = dos_create(dos_name, 0);
    if (!opened.ok()) return;
    handle_ = opened.value;
    (void)dos_seek(FileHandle(handle_), SeekOrigin::end, 0);
}

// dos_end_process runs no destructors, so callers let the log go out of scope before they end the
// program.
Log::~Log() {
    if (handle_ >= 0) (void)dos_close(FileHandle(handle_));
}

void Log::bytes(const uint8_t* data, uint16_t count) {
    if (handle_ >= 0) (void)dos_write(FileHandle(handle_), data, count);
    if (echo_) (void)dos_write(standard_output, data, count);
}

void Log::text(const char* bytes_text) {
    bytes(reinterpret_cast<const uint8_t*>(bytes_text), length_of(bytes_text));
}

void Log::hex(const uint8_t* data, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t digits[2] = {uint8_t("0123456789ABCDEF"[data[i] >> 4]),
                                   uint8_t("0123456789ABCDEF"[data[i] & 15])};
        bytes(digits, 2);
    }
}

void Log::hex_word(uint16_t value) {
    // High byte first, so that 12ABh reads "12AB" although memory holds it low byte first.
    const uint8_t big_endian[2] = {uint8_t(value >> 8), uint8_t(value)};
    hex(big_endian, 2);
}

void Log::hex_quadword(uint64_t value) {
    for (int shift = 48; shift >= 0; shift -= 16) hex_word(uint16_t(value >> shift));
}

void Log::line_end() {
    text("\r\n");
}

// CPUID is there when the ID flag (EFLAGS bit 21) can be changed; its
// function 1 says in EDX bit 4 whether RDTSC is.
uint64_t time_stamp() {
    constexpr uint32_t id_flag = 1u << 21;
    uint32_t found, changed;
    // The outer pushfl and popfl put the caller's flags back. In between, `found` takes the flags
    // as they were and `changed` what the processor kept after bit 21 was flipped.
    asm volatile("pushfl\n\t"
                 "pushfl\n\t"
                 "popl %0\n\t"
                 "movl %0, %1\n\t"
                 "xorl %2, %1\n\t"
                 "pushl %1\n\t"
                 "popfl\n\t"
                 "pushfl\n\t"
                 "popl %1\n\t"
                 "popfl"
                 : "=&r"(found), "=&r"(changed)
                 : "i"(id_flag));
    // 0 tells the caller that there is no time stamp counter to read.
    if (((found ^ changed) & id_flag) == 0) return 0;
    uint32_t function = 1, b, c, features;
    asm volatile("cpuid" : "+a"(function), "=b"(b), "=c"(c), "=d"(features));
    if ((features & 0x10) == 0) return 0;
    uint32_t low, high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return uint64_t(high) << 32 | low;
}

const char* log_name(const char* default_name) {
    // Static because the returned pointer outlives the call; a later call overwrites the same
    // buffer.
    static char named[80];
    return environment_value("PROBE_LOG", named, sizeof named) ? named : default_name;
}

// The name must match in case and be followed directly by '=', so "PROBE" does not find
// "PROBE_LOG=". A variable set to nothing still returns `value`, not null. `size` must be at least
// 1 for the closing zero.
const char* environment_value(const char* name, char* value, uint16_t size) {
    const uint16_t name_length = length_of(name);
    uint16_t offset = 0;
    while (environment_byte(offset) != 0) {
        uint16_t i = 0;
        while (i < name_length && environment_byte(uint16_t(offset + i)) == uint8_t(name[i])) ++i;
        if (i == name_length && environment_byte(uint16_t(offset + i)) == '=') {
            uint16_t from = uint16_t(offset + i + 1), n = 0;
            // Longer values are cut: a size of 8 keeps seven characters and the zero.
            for (uint8_t b; (b = environment_byte(uint16_t(from + n))) != 0 && n + 1 < size; ++n)
                value[n] = char(b);
            value[n] = 0;
            return value;
        }
        while (environment_byte(offset) != 0) ++offset;
        ++offset;
    }
    return nullptr;
}

uint16_t free_paragraphs() {
    // Asks for more than DOS can give, so that the refusal reports the largest size the program's
    // block could have.
    DosResult<MemoryAnswer> all = dos_resize(program_segment(), 0xFFFF);
    return all.ok() ? uint16_t(0xFFFF) : all.value.largest;
}

void wait_when_asked(const char* prompt) {
    char value[8];
    // Being set is enough; the variable's content is not looked at.
    if (!environment_value("PROBE_WAIT", value, sizeof value)) return;
    (void)dos_write(standard_output, prompt, length_of(prompt));
    dos_flush_and_wait_key();
}

} // namespace vorni::probe

namespace vorni {

// The backend's fault entries: a probe installs no handler of its own, so
// these are never reached; a probe that somehow gets there ends with 254.
// Weak, so that a probe linked with the program's logic gets the logic's.
[[gnu::weak]] void on_critical_error(CriticalError) {
    dos_end_process(254);
}
[[gnu::weak]] void on_divide_error() {
    dos_end_process(254);
}
[[gnu::weak]] void on_overflow() {
    dos_end_process(254);
}

} // namespace vorni
