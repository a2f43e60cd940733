#include "screen/time_of_day.h"

#include "platform/clock.h"

namespace vorni {

Single time_of_day() {
    const DosTime now = dos_time_of_day();
    const uint32_t hundredths =
        ((uint32_t(now.hours) * 60 + now.minutes) * 60 + now.seconds) * 100 + now.hundredths;
    return Single::hundredths(hundredths);
}

} // namespace vorni
