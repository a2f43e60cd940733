// Port output on the simulated PC: the VGA's DAC ports, stamped with the
// clock's time so that tests can tell the fade's pace.
#include "platform/ports.h"
#include "platform/sim/machine.h"
#include "platform/sim/service_call.h"

namespace vorni {

using sim::Machine;

void port_write(uint16_t port, uint8_t value) {
    Machine& machine = Machine::current();
    machine.trace().add_other("port " + sim::hex_word(port) + " <- " + sim::hex_byte(value));
    machine.vga().port_write(port, value, machine.clock().elapsed_counts());
}

} // namespace vorni
