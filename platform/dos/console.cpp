// Console services of DOS.
#include "platform/console.h"

#include "platform/dos/registers.h"

namespace vorni {

void dos_direct_console_output(uint8_t byte) {
    (void)dos::ax_of(0x0600, byte);
}

void dos_flush_keys() {
    (void)dos::ax_of(0x0C00);
}

void dos_flush_and_wait_key() {
    (void)dos::ax_of(0x0C07);
}

} // namespace vorni
