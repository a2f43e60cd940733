// The fade's single-precision arithmetic, done with integers, against the
// host's float: every hundredth of the day, the wait's comparison, and the
// loop's values and colour products.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "screen/single.h"

namespace vorni {
namespace {

constexpr uint32_t hundredths_per_day = 8640000;
const Single pause = Single::from_bits(std::bit_cast<uint32_t>(0.01f));

float host_time(uint32_t hundredths) {
    return float(hundredths) / 100.0f;
}

TEST(FadeSingle, EveryHundredthOfTheDayRoundsAsTheHostsFloat) {
    uint32_t mismatches = 0;
    for (uint32_t n = 0; n < hundredths_per_day; ++n)
        if (Single::quotient(n, 100).bits() != std::bit_cast<uint32_t>(host_time(n))) {
            if (++mismatches < 5) ADD_FAILURE() << "hundredth " << n;
        }
    EXPECT_EQ(mismatches, 0u);
}

// A reading ends the wait when it is above the mark plus the pause, the sum
// taken in double (exact for two singles of this range).
TEST(FadeSingle, WaitComparisonMatchesTheHostForEveryHundredthAndTheNextSteps) {
    uint32_t mismatches = 0;
    for (uint32_t n = 0; n < hundredths_per_day; ++n) {
        const Single mark = Single::quotient(n, 100);
        const double host_limit = double(host_time(n)) + double(0.01f);
        for (uint32_t later : {n, n + 1, n + 2, n + 5, n + 6}) {
            if (later >= hundredths_per_day) continue;
            const bool host = double(host_time(later)) > host_limit;
            if (Single::quotient(later, 100).exceeds_sum(mark, pause) != host) {
                if (++mismatches < 5) ADD_FAILURE() << "mark " << n << " reading " << later;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(FadeSingle, AReadingEqualToMarkPlusPauseDoesNotExceedIt) {
    // 0.00 + 0.01 is exactly the single 0.01.
    EXPECT_FALSE(Single::quotient(1, 100).exceeds_sum(Single::quotient(0, 100), pause));
    EXPECT_TRUE(Single::quotient(2, 100).exceeds_sum(Single::quotient(0, 100), pause));
}

TEST(FadeSingle, LoopValuesAndColourProductsMatchTheHost) {
    const Single factor = Single::from_bits(std::bit_cast<uint32_t>(0.6f));
    float host_x = 1.0f;
    int passes = 0;
    for (Single x = Single::whole(1); !(x > Single::whole(63)); x = x + Single::whole(2)) {
        ASSERT_EQ(x.bits(), std::bit_cast<uint32_t>(host_x));
        const float host_down = 63.0f - host_x;
        const Single down = Single::whole(63) - x;
        EXPECT_EQ(down.bits(), std::bit_cast<uint32_t>(host_down));
        for (auto [v, host_v] : {std::pair{x, host_x}, std::pair{down, host_down}}) {
            const int expected = int(double(host_v) * double(0.6f));
            EXPECT_EQ(v.truncated_product(factor), expected) << host_v;
            EXPECT_EQ(v.truncated_product(factor), int(host_v) * 3 / 5) << host_v;
            EXPECT_EQ(v.rounded_whole(), int(host_v));
        }
        host_x += 2.0f;
        ++passes;
    }
    EXPECT_EQ(passes, 32);
}

TEST(FadeSingle, SumsRoundToNearestEven) {
    // 2^24 + 1 is not a single: it rounds down to even, 2^24 + 3 up.
    EXPECT_EQ((Single::whole(1 << 23) + Single::whole(1 << 23) + Single::whole(1)).bits(),
              std::bit_cast<uint32_t>(16777216.0f));
    EXPECT_EQ((Single::whole((1 << 24) - 1) + Single::whole(4)).bits(),
              std::bit_cast<uint32_t>(float(16777215) + 4.0f));
}

} // namespace
} // namespace vorni
