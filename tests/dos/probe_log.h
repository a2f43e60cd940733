#pragma once
// What the DOS probe programs share: a log file they append lines to, and
// the few bits of the process they report.
#include <cstdint>

namespace vorni::probe {

// Appends text to a file (created when missing); a file that cannot be
// opened leaves no trace and no failure. With `echo` every byte goes to
// standard output as well.
class Log {
  public:
    explicit Log(const char* dos_name, bool echo = false);
    ~Log();
    void text(const char* bytes);
    void bytes(const uint8_t* data, uint16_t count);
    void hex(const uint8_t* data, uint16_t count);
    void hex_word(uint16_t value);
    void hex_quadword(uint64_t value);
    void line_end();

  private:
    int handle_;
    bool echo_;
};

// The processor's time-stamp counter (RDTSC), or 0 on a processor without
// one (no CPUID, or its TSC bit clear). It counts emulated cycles in DOSBox
// with core=normal cputype=pentium_slow cycles=fixed N (N a millisecond) and
// guest instructions in qemu with -icount shift=0: the engines' counted runs.
uint64_t time_stamp();

// The value of the environment string NAME=..., or nullptr; copied into
// `value` (at most `size` - 1 bytes).
const char* environment_value(const char* name, char* value, uint16_t size);

// The log file the environment's PROBE_LOG names, or `default_name`.
const char* log_name(const char* default_name);

// The memory this process got: the largest size its block can have
// (INT 21h AH=4Ah with BX=FFFFh), in paragraphs.
uint16_t free_paragraphs();

// AX as DOS set it when it started the probe, caught by the probe's own entry
// (vorni_probe_entry, first in the image and the link's entry point).
uint16_t entry_ax();

// The two default control blocks (PSP:5Ch and 6Ch, 16 bytes each) and AX on
// entry: "fcb1=<hex>", "fcb2=<hex>" and "ax=<hex>" lines.
void report_control_blocks(Log& log);

// The environment block up to the end of the program's name (DOS 3 on; up
// to the strings' end under DOS 2): an "environment=<hex>" line.
void report_environment_block(Log& log);

// The machine as the probe found it, for comparing one start with another:
// the whole PSP, the environment block up to the end of the program's name
// with its size, all 256 interrupt vectors and the memory chain, one block a
// line: "psp=", "environment=", "environment_paragraphs=", "vectors=" and
// "block=SEGMENT TYPE OWNER PARAGRAPHS NAME" (the name bytes in hex).
void report_machine(Log& log);

// When the environment holds PROBE_WAIT: `prompt` on standard output, then
// the program waits for a key (INT 21h AH=0Ch, AL=07h), so that a demo can
// take a picture of the screen.
void wait_when_asked(const char* prompt);

} // namespace vorni::probe
