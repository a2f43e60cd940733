// COPYPROB.EXE: a file copied or read through one buffer, the anchor the
// parameter rewrite is measured against. Its tail is BLOCK SOURCE [TARGET]:
// SOURCE is read in blocks of BLOCK bytes (at most 32,768), each written to
// TARGET (created or emptied) when one is named. It appends to the file
// PROBE_LOG names (default \COPYPROB.TXT) the time-stamp counter before the
// open and after the close (probe_log.h), and the bytes read:
//   copy=BLOCK tsc_start=HEX tsc_end=HEX bytes=HEX
// It ends with exit code 0, or 1 when a file cannot be opened, read or written.
#include <cstdint>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "tests/dos/probe_log.h"

namespace vorni {

namespace {
constexpr uint16_t largest_block = 32768;
uint8_t buffer[largest_block];

// The next blank-separated word of the tail, as ASCIIZ in `word`.
const char* next_word(const CommandTail& tail, uint16_t& at, char (&word)[80]) {
    const uint16_t end = uint16_t(tail.bytes[0] + 1);
    while (at < end && tail.bytes[at] == ' ') ++at;
    uint16_t n = 0;
    while (at < end && tail.bytes[at] != ' ' && n + 1u < sizeof word)
        word[n++] = char(tail.bytes[at++]);
    word[n] = 0;
    return n ? word : nullptr;
}
} // namespace

void program_main() {
    const CommandTail tail = own_command_tail();
    uint16_t at = 1;
    char block_word[80], source[80], target[80];
    if (!next_word(tail, at, block_word) || !next_word(tail, at, source)) dos_end_process(1);
    const bool copying = next_word(tail, at, target) != nullptr;
    uint16_t block = 0;
    for (const char* digit = block_word; *digit; ++digit)
        block = uint16_t(block * 10 + (*digit - '0'));
    if (block == 0 || block > largest_block) dos_end_process(1);

    uint32_t bytes = 0;
    bool failed = false;
    const uint64_t start = probe::time_stamp();
    DosResult<FileHandle> in = dos_open(source, FileAccess::read_only);
    DosResult<FileHandle> out = copying ? dos_create(target, 0) : DosResult<FileHandle>{};
    failed = !in.ok() || (copying && !out.ok());
    while (!failed) {
        DosResult<uint16_t> got = dos_read(in.value, buffer, block);
        if (!got.ok()) failed = true;
        if (failed || got.value == 0) break;
        bytes += got.value;
        if (copying) {
            DosResult<uint16_t> put = dos_write(out.value, buffer, got.value);
            failed = !put.ok() || put.value != got.value;
        }
    }
    if (in.ok()) (void)dos_close(in.value);
    if (copying && out.ok()) (void)dos_close(out.value);
    const uint64_t end = probe::time_stamp();

    probe::Log log(probe::log_name("\\COPYPROB.TXT"));
    log.text("copy=");
    log.text(block_word);
    log.text(" tsc_start=");
    log.hex_quadword(start);
    log.text(" tsc_end=");
    log.hex_quadword(end);
    log.text(" bytes=");
    log.hex_quadword(bytes);
    log.line_end();
    dos_end_process(failed ? 1 : 0);
}

} // namespace vorni
