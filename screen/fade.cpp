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

constexpr Single start = Single::whole(1);
constexpr Single step = Single::whole(2);
constexpr Single limit = Single::whole(63);
constexpr Single colour_factor = Single::from_bits(0x3F19999A); // 0.6 as a single
constexpr Single pause = Single::from_bits(0x3C23D70A);         // 0.01 as a single

// The real converted to a 16-bit integer, rounding to the nearest, low 8 bits.
uint8_t port_byte(Single value) {
    return static_cast<uint8_t>(value.rounded_whole());
}

// Ends at the first reading strictly greater than mark + pause, or at the
// first reading after the clock has fallen back past midnight, which the
// comparison alone would wait out until the next day.
void wait_past(Single mark) {
    for (;;) {
        const Single now = time_of_day();
        if (now.exceeds_sum(mark, pause) || now < mark) return;
    }
}

void run_ramp(Ramp ramp) {
    for (Single x = start; !(x > limit);) {
        const Single v = ramp == Ramp::up ? x : act([&] { return limit - x; });
        act([] { port_write(port_dac_write_index, 0); });
        act([&] { port_write(port_dac_data, port_byte(v)); });
        act([&] { port_write(port_dac_data, uint8_t(v.truncated_product(colour_factor))); });
        act([&] { port_write(port_dac_data, uint8_t(v.truncated_product(colour_factor))); });
        const Single mark = act(time_of_day);
        act([&] { wait_past(mark); });
        x = act([&] { return x + step; });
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
