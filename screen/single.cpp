#include "screen/single.h"

namespace vorni {

// count / 100 lies in [2^e, 2^(e+1)) for e = 23 - k, where k is the shift
// that brings count * 2^k into [100 * 2^23, 100 * 2^24); that product fits
// in 32 bits, and its quotient by 100 is the 24-bit significand before
// rounding. The single is the rounded significand times 2^(e - 23), in
// units of 2^-30 a shift by 30 - k.
Single Single::hundredths(uint32_t count) {
    if (count == 0) return Single(0);
    constexpr uint32_t lowest = 100u << 23;
    uint8_t k = 0;
    uint32_t scaled = count;
    while (scaled < lowest) {
        scaled <<= 1;
        ++k;
    }
    uint32_t significand = scaled / 100;
    const uint32_t rest = scaled % 100;
    if (rest > 50 || (rest == 50 && (significand & 1))) ++significand;
    return Single(uint64_t(significand) << (fraction_bits - k));
}

} // namespace vorni
