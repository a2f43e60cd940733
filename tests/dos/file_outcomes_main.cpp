// FILEOUTC.EXE: write_file_outcomes on DOS; see file_outcomes.h.
#include "platform/interrupts.h"
#include "platform/process.h"
#include "tests/dos/file_outcomes.h"

namespace vorni {

void program_main() {
    write_file_outcomes();
    dos_end_process(0);
}

// The backend's handlers need entry points; none of them is expected here.
void on_critical_error(CriticalError error) {
    dos_end_process(uint8_t(100 + error.code));
}
void on_divide_error() {
    dos_end_process(98);
}
void on_overflow() {
    dos_end_process(97);
}
bool on_keyboard_byte(uint8_t) {
    return true;
}

} // namespace vorni
