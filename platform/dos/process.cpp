// Process services of DOS.
#include "platform/process.h"

#include "platform/dos/registers.h"

namespace vorni {

using dos::call_dos;
using dos::high_byte;
using dos::low_byte;
using dos::Registers;

DosVersion dos_version() {
    const uint16_t ax = dos::ax_of(0x3000).value;
    return DosVersion{low_byte(ax), high_byte(ax)};
}

bool dos_ctrl_break_checking() {
    Registers r{0x3300};
    call_dos(r);
    return low_byte(r.dx) != 0;
}

void dos_set_ctrl_break_checking(bool on) {
    (void)dos::ax_of(0x3301, on ? 1 : 0);
}

void dos_end_process(uint8_t exit_code) {
    (void)dos::ax_of(uint16_t(0x4C00 | exit_code));
    // DOS 1 has no function 4Ch and returns: INT 20h ends the process there
    // (CS is the PSP).
    asm volatile("int $0x20");
    __builtin_unreachable();
}

} // namespace vorni
