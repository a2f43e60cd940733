// TIMEPROB.EXE: a stand-in command interpreter that times each command.
// Named by COMSPEC (or started from a batch file with a "/C ..." tail), it
// appends to \TIMEPROB.TXT on the current drive (or the file PROBE_LOG
// names) the DOS time of day before and after it hands its tail to the real
// interpreter (PROBE_COMSPEC, default Z:\COMMAND.COM), with the tail:
//   start=HH:MM:SS.CC tail=[/C copy A B]
//   end=HH:MM:SS.CC
// It ends with exit code 0.
#include <cstdint>

#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "tests/dos/probe_log.h"

namespace vorni {

namespace {
void log_time(probe::Log& log, const char* label) {
    const DosTime now = dos_time_of_day();
    const uint8_t parts[4] = {now.hours, now.minutes, now.seconds, now.hundredths};
    const char separators[4] = {':', ':', '.', 0};
    log.text(label);
    for (int i = 0; i < 4; ++i) {
        const char digits[3] = {char('0' + parts[i] / 10), char('0' + parts[i] % 10), 0};
        log.text(digits);
        const char separator[2] = {separators[i], 0};
        log.text(separator);
    }
}
} // namespace

void program_main() {
    CommandTail tail = own_command_tail();
    char log_value[80];
    const char* log_name = probe::environment_value("PROBE_LOG", log_value, sizeof log_value);
    if (!log_name) log_name = "\\TIMEPROB.TXT";
    {
        probe::Log log(log_name);
        log_time(log, "start=");
        log.text(" tail=[");
        log.bytes(tail.bytes + 1, tail.bytes[0] < 126 ? tail.bytes[0] : 126);
        log.text("]");
        log.line_end();
    }
    char real[80];
    const char* interpreter = probe::environment_value("PROBE_COMSPEC", real, sizeof real);
    (void)dos_resize(program_segment(), paragraphs_holding_data(0));
    FileControlBlock first{}, second{};
    (void)dos_execute(interpreter ? interpreter : "Z:\\COMMAND.COM", tail, first, second);
    probe::Log log(log_name);
    log_time(log, "end=");
    log.line_end();
    dos_end_process(0);
}

} // namespace vorni
