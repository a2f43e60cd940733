// The process services of DOS (INT 21h AH=30h, 33h and 4Ch) on the
// simulated PC.
#include "platform/process.h"
#include "platform/sim/service_call.h"

namespace vorni {

using namespace sim;

DosVersion dos_version() {
    const DosVersion version = Machine::current().dos_version();
    plain_service_call(ServiceId::version, "",
                       std::to_string(version.major) + "." + std::to_string(version.minor));
    return version;
}

bool dos_ctrl_break_checking() {
    const bool on = Machine::current().ctrl_break_checking();
    plain_service_call(ServiceId::ctrl_break, "AL=00h", on ? "on" : "off");
    return on;
}

void dos_set_ctrl_break_checking(bool on) {
    Machine::current().set_ctrl_break_checking(on);
    plain_service_call(ServiceId::ctrl_break, std::string("AL=01h ") + (on ? "on" : "off"));
}

void dos_end_process(uint8_t exit_code) {
    plain_service_call(ServiceId::end_process, "code " + std::to_string(exit_code));
    throw ProcessEnd{exit_code};
}

} // namespace vorni
