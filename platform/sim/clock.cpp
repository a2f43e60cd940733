// The DOS time of day (INT 21h AH=2Ch) on the simulated PC: the current
// machine's clock, read and moved on.
#include <string>

#include "platform/clock.h"
#include "platform/sim/machine.h"

namespace vorni {

using sim::Machine;

DosTime dos_time_of_day() {
    DosTime time = Machine::current().clock().read();
    auto two = [](unsigned n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); };
    Machine::current().trace().add_other("21h/2Ch time of day -> " + two(time.hours) + ":" +
                                         two(time.minutes) + ":" + two(time.seconds) + "." +
                                         two(time.hundredths));
    return time;
}

} // namespace vorni
