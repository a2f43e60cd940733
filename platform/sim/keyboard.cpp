// The keyboard services of the platform on the simulated PC: the BIOS's
// shift flags, prefix marks and feature byte, the network check and the
// program's keyboard handler, each reaching the current machine's keyboard
// controller; the check points at which its scripted keys arrive.
#include "platform/keyboard.h"
#include "platform/sim/machine.h"

namespace vorni {

using sim::Machine;

uint8_t bios_shift_flags() {
    return Machine::current().keyboard_controller().shift_flags();
}

uint8_t bios_prefix_marks() {
    return Machine::current().keyboard_controller().prefix_marks();
}

void clear_bios_prefix_marks() {
    Machine::current().keyboard_controller().clear_prefix_marks();
}

uint8_t bios_feature_byte_1() {
    // As DOSBox answers (70h), without bit 4 when the BIOS is to skip the intercept.
    return Machine::current().keyboard_controller().bios_calls_intercept() ? 0x70 : 0x60;
}

bool network_installed() {
    return Machine::current().keyboard_controller().network_installed();
}

FarPointer own_keyboard_handler(KeyboardHook hook, FarPointer next) {
    Machine& machine = Machine::current();
    machine.keyboard_controller().set_chain(next);
    return sim::KeyboardController::handler_address(hook == KeyboardHook::intercept,
                                                    machine.memory().program_segment());
}

void keyboard_check_point() {
    Machine& machine = Machine::current();
    machine.keyboard_controller().check_point(machine);
}

void keyboard_idle() {
    Machine& machine = Machine::current();
    machine.keyboard_controller().idle(machine);
}

} // namespace vorni
