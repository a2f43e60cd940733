// Direct port output.
#include "platform/ports.h"

namespace vorni {

void port_write(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

} // namespace vorni
