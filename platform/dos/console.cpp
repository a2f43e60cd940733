// Console services of DOS.
#include "platform/console.h"

#include "platform/dos/registers.h"

namespace vorni {

using dos::call_dos;
using dos::registers_with;

void dos_direct_console_output(uint8_t byte) {
    dos::Registers r = registers_with(0x0600);
    r.dx = byte;
    call_dos(r);
}

void dos_flush_keys() {
    dos::Registers r = registers_with(0x0C00);
    call_dos(r);
}

void dos_flush_and_wait_key() {
    dos::Registers r = registers_with(0x0C07);
    call_dos(r);
}

} // namespace vorni
