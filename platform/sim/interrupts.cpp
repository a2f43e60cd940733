// The interrupt vectors (INT 21h AH=35h and 25h) and the program's own
// handlers on the simulated PC. A handler is only an address here: the
// machine recognises its own handlers' addresses where it delivers an
// interrupt (a critical error, for one).
#include "platform/interrupts.h"
#include "platform/sim/service_call.h"

namespace vorni {

using namespace sim;

namespace {
std::string far_pointer(FarPointer pointer) {
    return hex_word(pointer.segment) + ":" + hex_word(pointer.offset);
}
} // namespace

FarPointer dos_get_vector(uint8_t vector) {
    const FarPointer handler = Machine::current().vector(vector);
    plain_service_call(
        ServiceId::get_vector, [&] { return hex_byte(vector); },
        [&] { return far_pointer(handler); });
    return handler;
}

void dos_set_vector(uint8_t vector, FarPointer handler) {
    Machine::current().set_vector(vector, handler);
    plain_service_call(
        ServiceId::set_vector, [&] { return hex_byte(vector) + " " + far_pointer(handler); },
        [] { return "ok"; });
}

void set_critical_errors_abandoned(bool on) {
    Machine::current().set_critical_errors_failed(on);
}

bool critical_errors_abandoned() {
    return Machine::current().critical_errors_failed();
}

FarPointer own_handler(OwnHandler handler) {
    // Inside the program's code segment, one distinct place per handler.
    return FarPointer{uint16_t(0x0200 + 0x20 * unsigned(handler)),
                      Machine::current().memory().program_segment()};
}

} // namespace vorni
