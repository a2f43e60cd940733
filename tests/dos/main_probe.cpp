// MAINPROB.EXE: a stand-in for the suite's main program. It appends to
// \MAINPROB.TXT on the current drive (or the file PROBE_LOG names) what it
// was started with: the command tail, both default control blocks, AX on
// entry, its own name from the end of the environment, the environment
// strings, the memory it got (paragraphs) and the video mode; with
// PROBE_MACHINE set, the whole machine as well (probe::report_machine). Then
// it ends with the exit code PROBE_EXIT gives (decimal, default 0). With
// PROBE_SHOW set the same lines go to standard output; with PROBE_WAIT set it
// then waits for a key.
//
// Its log begins with its stand-in tag, by which the simulated PC knows the
// file and runs its host stand-in, which writes the same log (without the
// machine's lines).
#include <cstdint>

#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "platform/video.h"
#include "tests/dos/probe_log.h"

namespace vorni {

namespace {
// The environment strings, one a line, then the name after them (DOS 3+).
void report_environment(probe::Log& log) {
    uint16_t offset = 0;
    while (environment_byte(offset) != 0) {
        log.text("env=");
        for (uint8_t b; (b = environment_byte(offset)) != 0; ++offset) log.bytes(&b, 1);
        ++offset;
        log.line_end();
    }
    offset = uint16_t(offset + 3); // the empty string and the count word
    log.text("name=");
    if (dos_version().major >= 3)
        for (uint8_t b; (b = environment_byte(offset)) != 0; ++offset) log.bytes(&b, 1);
    log.line_end();
}

uint8_t exit_code() {
    char value[8];
    if (!probe::environment_value("PROBE_EXIT", value, sizeof value)) return 0;
    uint16_t code = 0;
    for (const char* p = value; *p >= '0' && *p <= '9'; ++p)
        code = uint16_t(code * 10 + (*p - '0'));
    return uint8_t(code);
}

void report_start(const char* log_name, bool show) {
    probe::Log log(log_name, show);
    // The tag by which the simulated PC runs its stand-in for this file.
    log.text("VORNI-STAND-IN:MAINPROB");
    log.line_end();
    CommandTail tail = own_command_tail();
    log.text("tail=[");
    log.bytes(tail.bytes + 1, tail.bytes[0] < 126 ? tail.bytes[0] : 126);
    log.text("]");
    log.line_end();
    probe::report_control_blocks(log);
    report_environment(log);
    log.text("free=");
    log.hex_word(probe::free_paragraphs());
    log.line_end();
    log.text("mode=");
    const uint8_t mode = bios_video_mode().mode;
    log.hex(&mode, 1);
    log.line_end();
    char machine[8];
    if (probe::environment_value("PROBE_MACHINE", machine, sizeof machine))
        probe::report_machine(log);
}
} // namespace

void program_main() {
    char show[8];
    report_start(probe::log_name("\\MAINPROB.TXT"),
                 probe::environment_value("PROBE_SHOW", show, sizeof show) != nullptr);
    probe::wait_when_asked("Press a key\r\n");
    dos_end_process(exit_code());
}

} // namespace vorni
