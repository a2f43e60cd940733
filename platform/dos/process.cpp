// Process services of DOS.
#include "platform/process.h"

#include "platform/dos/registers.h"

namespace vorni {

using dos::call_dos;
using dos::high_byte;
using dos::low_byte;
using dos::registers_with;

DosVersion dos_version() {
    dos::Registers r = registers_with(0x3000);
    call_dos(r);
    return DosVersion{low_byte(r.ax), high_byte(r.ax)};
}

bool dos_ctrl_break_checking() {
    dos::Registers r = registers_with(0x3300);
    call_dos(r);
    return low_byte(r.dx) != 0;
}

void dos_set_ctrl_break_checking(bool on) {
    dos::Registers r = registers_with(0x3301);
    r.dx = on ? 1 : 0;
    call_dos(r);
}

void dos_end_process(uint8_t exit_code) {
    dos::Registers r = registers_with(0x4C00 | exit_code);
    call_dos(r);
    // DOS 1 has no function 4Ch and returns: INT 20h ends the process there
    // (CS is the PSP).
    dos::Registers old = registers_with(0);
    dos::call_interrupt<0x20>(old);
    __builtin_unreachable();
}

} // namespace vorni
