// TIMEPROB.EXE: a stand-in command interpreter that times each command, and
// a mark for a batch file or a main program. It appends to \TIMEPROB.TXT on
// the current drive (or the file PROBE_LOG names) the time-stamp counter
// (probe_log.h: cycles or instructions in the engines' counted runs) and the
// DOS time of day. With a tail ("/C ...", as when COMSPEC names it) it logs
// before and after it hands the tail to the real interpreter (PROBE_COMSPEC,
// default Z:\COMMAND.COM):
//   start=HH:MM:SS.CC tsc=0000000012345678 tail=[/C copy A B]
//   end=HH:MM:SS.CC tsc=00000000123456FF
// With an empty tail it logs one line and starts nothing:
//   mark=HH:MM:SS.CC tsc=0000000012340000
// The counter is read first, before anything else the probe does. It ends
// with exit code 0.
#include <cstdint>

#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "tests/dos/probe_log.h"

namespace vorni {

namespace {
struct Moment {
    uint64_t stamp;
    DosTime time;
};

Moment now() {
    const uint64_t stamp = probe::time_stamp();
    return Moment{stamp, dos_time_of_day()};
}

void log_moment(probe::Log& log, const char* label, const Moment& moment) {
    const uint8_t parts[4] = {moment.time.hours, moment.time.minutes, moment.time.seconds,
                              moment.time.hundredths};
    const char separators[4] = {':', ':', '.', 0};
    log.text(label);
    for (int i = 0; i < 4; ++i) {
        const char digits[3] = {char('0' + parts[i] / 10), char('0' + parts[i] % 10), 0};
        log.text(digits);
        const char separator[2] = {separators[i], 0};
        log.text(separator);
    }
    log.text(" tsc=");
    log.hex_quadword(moment.stamp);
}
} // namespace

void program_main() {
    const Moment started = now();
    CommandTail tail = own_command_tail();
    char log_value[80];
    const char* log_name = probe::environment_value("PROBE_LOG", log_value, sizeof log_value);
    if (!log_name) log_name = "\\TIMEPROB.TXT";
    if (tail.bytes[0] == 0) {
        probe::Log log(log_name);
        log_moment(log, "mark=", started);
        log.line_end();
        dos_end_process(0);
    }
    {
        probe::Log log(log_name);
        log_moment(log, "start=", started);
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
    const Moment ended = now();
    probe::Log log(log_name);
    log_moment(log, "end=", ended);
    log.line_end();
    dos_end_process(0);
}

} // namespace vorni
