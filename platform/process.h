#pragma once
// Process services of DOS (INT 21h): version, Ctrl-Break checking, end; and
// the program's entry, which the platform calls.
#include <cstdint>

namespace vorni {

struct DosVersion {
    uint8_t major = 0;
    uint8_t minor = 0;
};

// INT 21h AH=30h.
DosVersion dos_version();
// INT 21h AX=3300h: DOS's Ctrl-Break checking setting.
bool dos_ctrl_break_checking();
// INT 21h AX=3301h.
void dos_set_ctrl_break_checking(bool on);
// INT 21h AH=4Ch: ends the process with the exit code. On the simulated PC it
// unwinds to the runner, which records the code.
[[noreturn]] void dos_end_process(uint8_t exit_code);

// The whole program, defined by the logic: the DOS start-up code and the
// simulated PC's runner call it with a fresh process. It never returns; every
// end goes through the close-down or the hand-off.
[[noreturn]] void program_main();

} // namespace vorni
