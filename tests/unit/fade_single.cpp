// The fade's single-precision arithmetic, done with integers, against the
// host's float: every hundredth of the day and the wait's comparison.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "screen/single.h"

namespace vorni {
namespace {

constexpr uint32_t hundredths_per_day = 8640000;
const Single pause = Single::from_bits(std::bit_cast<uint32_t>(0.01f));

float host_time(uint32_t hundredths) {
    return float(hundredths) / 100.0f;
}

// A host float of the range, exactly in 2^-30.
uint64_t units_of(float value) {
    return uint64_t(std::ldexp(double(value), Single::fraction_bits));
}

TEST(FadeSingle, EveryHundredthOfTheDayRoundsAsTheHostsFloat) {
    uint32_t mismatches = 0;
    for (uint32_t n = 0; n < hundredths_per_day; ++n)
        if (Single::hundredths(n).units() != units_of(host_time(n))) {
            if (++mismatches < 5) ADD_FAILURE() << "hundredth " << n;
        }
    EXPECT_EQ(mismatches, 0u);
}

// A reading ends the wait when it is above the mark plus the pause, the sum
// taken in double (exact for two singles of this range).
TEST(FadeSingle, WaitComparisonMatchesTheHostForEveryHundredthAndTheNextSteps) {
    uint32_t mismatches = 0;
    for (uint32_t n = 0; n < hundredths_per_day; ++n) {
        const Single mark = Single::hundredths(n);
        const double host_limit = double(host_time(n)) + double(0.01f);
        for (uint32_t later : {n, n + 1, n + 2, n + 5, n + 6}) {
            if (later >= hundredths_per_day) continue;
            const bool host = double(host_time(later)) > host_limit;
            if (Single::hundredths(later).past(mark, pause) != host) {
                if (++mismatches < 5) ADD_FAILURE() << "mark " << n << " reading " << later;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(FadeSingle, AReadingEqualToMarkPlusPauseDoesNotExceedIt) {
    // 0.00 + 0.01 is exactly the single 0.01.
    EXPECT_FALSE(Single::hundredths(1).past(Single::hundredths(0), pause));
    EXPECT_TRUE(Single::hundredths(2).past(Single::hundredths(0), pause));
}

TEST(FadeSingle, AReadingBelowTheMarkIsPastIt) {
    // The clock fell back past midnight: 00:00:00.00 and .01 after 23:59:59.99.
    for (uint32_t reading : {0u, 1u})
        EXPECT_TRUE(
            Single::hundredths(reading).past(Single::hundredths(hundredths_per_day - 1), pause))
            << reading;
}

TEST(FadeSingle, ThePauseIsTheSingleNearestAHundredth) {
    EXPECT_EQ(pause.units(), units_of(0.01f));
}

} // namespace
} // namespace vorni
