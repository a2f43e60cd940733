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
    void line_end();

  private:
    int handle_;
    bool echo_;
};

// The value of the environment string NAME=..., or nullptr; copied into
// `value` (at most `size` - 1 bytes).
const char* environment_value(const char* name, char* value, uint16_t size);

// The memory this process got: the largest size its block can have
// (INT 21h AH=4Ah with BX=FFFFh), in paragraphs.
uint16_t free_paragraphs();

// When the environment holds PROBE_WAIT: `prompt` on standard output, then
// the program waits for a key (INT 21h AH=0Ch, AL=07h), so that a demo can
// take a picture of the screen.
void wait_when_asked(const char* prompt);

} // namespace vorni::probe
