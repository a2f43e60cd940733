/*
 * Turns a virtual timer into DOS's time of day. Setting the clock picks one of two paces, and read
 * returns the time of hundredths_now before it moves that pace on, so time stands still between
 * readings.
 */
#include "platform/sim/hardware/clock.h"

#include <stdexcept>

namespace vorni::sim {

Clock::Clock() {
    set_time(12, 0, 0, 0);
}

void Clock::set_tick(uint32_t tick) {
    pace_ = Pace::ticks;
    start_tick_ = tick % ticks_per_day;
    elapsed_counts_ = 0;
}

void Clock::set_time(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths) {
    const uint64_t h = ((uint64_t(hours) * 60 + minutes) * 60 + seconds) * 100 + hundredths;
    // Rounds up, so the clock does not start before the time asked for: one hundredth past
    // midnight becomes tick 1, which reads as 5 hundredths.
    set_tick(uint32_t((h * ticks_per_day + hundredths_per_day - 1) / hundredths_per_day));
}

void Clock::step_by_hundredths(uint32_t start_hundredths) {
    pace_ = Pace::hundredths;
    hundredths_ = start_hundredths % hundredths_per_day;
}

uint32_t Clock::hundredths_now() const {
    if (pace_ == Pace::hundredths) return hundredths_;
    const uint64_t tick = (start_tick_ + elapsed_counts_ / counts_per_tick) % ticks_per_day;
    return uint32_t(tick * hundredths_per_day / ticks_per_day);
}

DosTime Clock::read() {
    if (++readings_ > reading_limit) throw std::runtime_error("time of day read without end");
    const uint32_t h = hundredths_now();
    if (pace_ == Pace::hundredths)
        hundredths_ = (hundredths_ + 1) % hundredths_per_day;
    else
        elapsed_counts_ += counts_per_reading_;
    return DosTime{uint8_t(h / 360000), uint8_t(h / 6000 % 60), uint8_t(h / 100 % 60),
                   uint8_t(h % 100)};
}

} // namespace vorni::sim
