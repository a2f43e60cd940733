// The DOS time of day.
#include "platform/clock.h"

#include "platform/dos/registers.h"

namespace vorni {

DosTime dos_time_of_day() {
    dos::Registers r{0x2C00};
    dos::call_dos(r);
    return DosTime{dos::high_byte(r.cx), dos::low_byte(r.cx), dos::high_byte(r.dx),
                   dos::low_byte(r.dx)};
}

} // namespace vorni
