#include "screen/fade.h"

#include <cstdint>

#include "core/text.h"
#include "platform/ports.h"
#include "runtime/action_check.h"
#include "screen/screen.h"
#include "screen/single.h"
#include "screen/time_of_day.h"

namespace vorni {

namespace {
enum class Ramp : uint8_t { up, down };

constexpr Single pause = Single::from_bits(0x3C23D70A); // 0.01 as a single

// Ends at the first reading strictly greater than mark + pause, or at the
// first reading after the clock has fallen back past midnight, which a
// comparison with the sum alone would wait out until the next day.
void wait_past(Single mark) {
    while (!time_of_day().past(mark, pause)) {
    }
}

// The loop value x runs through the singles 1, 3, ..., 63, all whole and
// exact, as does 63 - x; so the ramp is reckoned in whole numbers. The red
// byte is the ramp value itself (rounding a whole number changes nothing),
// green and blue its product with the single 0.6 truncated, which for each
// of these values is 3v div 5: 0.6 as a single lies just above 0.6.
void run_ramp(Ramp ramp) {
    constexpr uint8_t limit = 63;
    for (uint8_t x = 1; x <= limit;) {
        const uint8_t v = ramp == Ramp::up ? x : act([&] { return uint8_t(limit - x); });
        const uint8_t green = uint8_t(v * 3 / 5);
        // Colour 0's index, then its red, green and blue: four port writes.
        const uint8_t values[] = {0, v, green, green};
        for (uint8_t i = 0; i < 4; ++i)
            act([&] { port_write(i == 0 ? port_dac_write_index : port_dac_data, values[i]); });
        const Single mark = act(time_of_day);
        act([&] { wait_past(mark); });
        x = act([&] { return uint8_t(x + 2); });
    }
}
} // namespace

void fade_in(Text message) {
    run_ramp(Ramp::up);
    print_line(Text());
    print_line(message);
}

void fade_out() {
    run_ramp(Ramp::down);
}

} // namespace vorni
