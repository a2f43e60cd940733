// The fade's pace against the clock: the wait ends at the first reading
// strictly above the mark plus 0.01 (reckoned here with the host's float),
// and a wait that crosses midnight ends at the first clock step after it.
#include <gtest/gtest.h>

#include "screen/fade.h"
#include "screen/screen.h"
#include "tests/unit/screen_cells.h"

namespace vorni {
namespace {

constexpr uint32_t hundredths_per_day = sim::Clock::hundredths_per_day;

// The readings one ramp takes on a clock that steps one hundredth per
// reading from `start`, by the host's float arithmetic.
uint64_t readings_of_a_ramp(uint32_t start) {
    uint64_t readings = 0;
    uint32_t now = start;
    auto read = [&] {
        ++readings;
        const float value = float(now) / 100.0f;
        now = (now + 1) % hundredths_per_day;
        return value;
    };
    for (int pass = 0; pass < 32; ++pass) {
        const float mark = read();
        for (;;) {
            const float reading = read();
            if (double(reading) > double(mark) + double(0.01f) || reading < mark) break;
        }
    }
    return readings;
}

class HundredthSteps : public testing::TestWithParam<uint32_t> {};

TEST_P(HundredthSteps, EachWaitEndsAtTheFirstReadingAboveMarkPlusPause) {
    sim::Machine machine;
    test::run_screen_steps(machine, [&] {
        open_screen();
        machine.clock().step_by_hundredths(GetParam());
        fade_out();
    });
    EXPECT_EQ(machine.clock().readings(), readings_of_a_ramp(GetParam()));
}

// Midnight, where 0.00 + 0.01 equals the next reading; a time in the
// afternoon; the last hundredths of the day.
INSTANTIATE_TEST_SUITE_P(Starts, HundredthSteps,
                         testing::Values(0u, 4529678u, hundredths_per_day - 40));

TEST(FadeAcrossMidnight, TheWaitEndsAtTheFirstStepAfterMidnight) {
    sim::Machine machine;
    machine.clock().set_tick(sim::Clock::ticks_per_day - 1);
    test::run_screen_steps(machine, [] {
        open_screen();
        test::fade_in_to_start_message();
    });
    const auto& writes = machine.vga().port_writes();
    ASSERT_EQ(writes.size(), 32u * 4u);
    auto day_tick_of_pass = [&](size_t pass) {
        return (sim::Clock::ticks_per_day - 1 +
                writes[(pass - 1) * 4].clock_counts / sim::Clock::counts_per_tick) %
               sim::Clock::ticks_per_day;
    };
    EXPECT_EQ(day_tick_of_pass(1), sim::Clock::ticks_per_day - 1);
    EXPECT_EQ(day_tick_of_pass(2), 0u) << "the wait went on past the first step after midnight";
    EXPECT_EQ(day_tick_of_pass(3), 1u);
}

} // namespace
} // namespace vorni
