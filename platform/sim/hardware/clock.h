#pragma once
// The simulated PC's time of day. Its time is virtual: it moves only as the
// program reads it, by a fixed cost per reading, and DOS's time of day
// follows the BIOS tick count (about 18.2 ticks a second, 1,573,040 a day)
// as on a PC, so readings step by 5 or 6 hundredths. For the comparison's
// edge cases it can instead step by one hundredth per reading.
#include <cstdint>

#include "platform/clock.h"

namespace vorni::sim {

class Clock {
  public:
    static constexpr uint32_t ticks_per_day = 0x1800B0;
    static constexpr uint64_t counts_per_tick = 65536; // of the 1.193182 MHz timer
    static constexpr uint32_t hundredths_per_day = 8640000;
    static constexpr uint64_t default_counts_per_reading = 1024;
    // A wait that never ends would hang the test; this many readings ends it.
    static constexpr uint64_t reading_limit = 10'000'000;

    enum class Pace : uint8_t { ticks, hundredths };

    // Starts at the tick of 12:00:00.
    Clock();

    // The tick count since midnight (ticks pace).
    void set_tick(uint32_t tick);
    // The first tick at or after the given time of day.
    void set_time(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths);
    // One hundredth further per reading, from the given time.
    void step_by_hundredths(uint32_t start_hundredths);
    void set_counts_per_reading(uint64_t counts) { counts_per_reading_ = counts; }

    // INT 21h AH=2Ch: the time now, after which the clock moves on.
    DosTime read();

    // Timer counts since the clock was set (ticks pace).
    uint64_t elapsed_counts() const { return elapsed_counts_; }
    uint64_t readings() const { return readings_; }

  private:
    uint32_t hundredths_now() const;

    Pace pace_ = Pace::ticks;
    uint32_t start_tick_ = 0;
    uint32_t hundredths_ = 0; // hundredths pace
    uint64_t elapsed_counts_ = 0;
    uint64_t counts_per_reading_ = default_counts_per_reading;
    uint64_t readings_ = 0;
};

} // namespace vorni::sim
