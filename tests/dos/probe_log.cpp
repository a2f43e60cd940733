#include "tests/dos/probe_log.h"

#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/programs.h"

namespace vorni::probe {

namespace {
uint16_t length_of(const char* bytes) {
    uint16_t n = 0;
    while (bytes[n]) ++n;
    return n;
}
} // namespace

Log::Log(const char* dos_name, bool echo) : handle_(-1), echo_(echo) {
    DosResult<FileHandle> opened = dos_open(dos_name, FileAccess::write_only);
    if (!opened.ok()) opened = dos_create(dos_name, 0);
    if (!opened.ok()) return;
    handle_ = opened.value;
    (void)dos_seek(FileHandle(handle_), SeekOrigin::end, 0);
}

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
    const uint8_t big_endian[2] = {uint8_t(value >> 8), uint8_t(value)};
    hex(big_endian, 2);
}

void Log::line_end() {
    text("\r\n");
}

const char* environment_value(const char* name, char* value, uint16_t size) {
    const uint16_t name_length = length_of(name);
    uint16_t offset = 0;
    while (environment_byte(offset) != 0) {
        uint16_t i = 0;
        while (i < name_length && environment_byte(uint16_t(offset + i)) == uint8_t(name[i])) ++i;
        if (i == name_length && environment_byte(uint16_t(offset + i)) == '=') {
            uint16_t from = uint16_t(offset + i + 1), n = 0;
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
    DosResult<MemoryAnswer> all = dos_resize(program_segment(), 0xFFFF);
    return all.ok() ? uint16_t(0xFFFF) : all.value.largest;
}

void wait_when_asked(const char* prompt) {
    char value[8];
    if (!environment_value("PROBE_WAIT", value, sizeof value)) return;
    (void)dos_write(standard_output, prompt, length_of(prompt));
    dos_flush_and_wait_key();
}

} // namespace vorni::probe

namespace vorni {

// The backend's fault entries: a probe installs no handler of its own, so
// these are never reached; a probe that somehow gets there ends with 254.
void on_critical_error(CriticalError) {
    dos_end_process(254);
}
void on_divide_error() {
    dos_end_process(254);
}
void on_overflow() {
    dos_end_process(254);
}

} // namespace vorni
