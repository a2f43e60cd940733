// CMDPROBE.EXE: a stand-in command interpreter. Named by COMSPEC, it appends
// to \CMDPROBE.TXT on the current drive (or the file PROBE_LOG names) one
// line per start, the memory it got (paragraphs) and its command tail as
// received, then its control blocks and AX on entry and its environment
// block, one a line (see probe_log.h). Then it hands the same tail to the real interpreter
// (PROBE_COMSPEC, default Z:\COMMAND.COM) with its memory given back, and
// ends with exit code 0. With PROBE_WAIT set it first waits for a key, silently.
#include <cstdint>

#include "platform/dos/memory_call.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "tests/dos/probe_log.h"

namespace vorni {

namespace {
void log_start(const char* log_name, const CommandTail& tail) {
    probe::Log log(log_name);
    log.text("free=");
    log.hex_word(probe::free_paragraphs());
    log.text(" tail=[");
    log.bytes(tail.bytes + 1, tail.bytes[0] < 126 ? tail.bytes[0] : 126);
    log.text("]");
    log.line_end();
    probe::report_control_blocks(log);
    probe::report_environment_block(log);
}
} // namespace

void program_main() {
    CommandTail tail = own_command_tail();
    log_start(probe::log_name("\\CMDPROBE.TXT"), tail);
    probe::wait_when_asked(""); // the screen stays as the program left it

    char real[80];
    const char* interpreter = probe::environment_value("PROBE_COMSPEC", real, sizeof real);
    // DOS's call itself, not dos_resize: g++ realigns the stack of a function
    // that drops a result returned in memory, which the 16-bit calls refuse.
    (void)dos::memory_call(dos::resize, paragraphs_holding_data(0), program_segment());
    FileControlBlock first{}, second{};
    (void)dos_execute(interpreter ? interpreter : "Z:\\COMMAND.COM", tail, first, second);
    dos_end_process(0);
}

} // namespace vorni
