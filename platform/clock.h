#pragma once
// The DOS time of day (INT 21h AH=2Ch).
#include <cstdint>

namespace vorni {

struct DosTime {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t hundredths = 0;
};

// INT 21h AH=2Ch: CH, CL, DH, DL.
DosTime dos_time_of_day();

} // namespace vorni
