// Console services of DOS.
#include "platform/console.h"

#include "platform/dos/registers.h"

namespace vorni {

namespace {
void console_call(uint16_t ax, uint16_t dx = 0) {
    dos::Registers r{ax, 0, 0, dx};
    dos::call_dos(r);
}
} // namespace

void dos_direct_console_output(uint8_t byte) {
    console_call(0x0600, byte);
}

void dos_flush_keys() {
    console_call(0x0C00);
}

void dos_flush_and_wait_key() {
    console_call(0x0C07);
}

} // namespace vorni
