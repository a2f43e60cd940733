// Each run on the simulated PC starts with the program's state section all
// zero, as the DOS start-up code leaves it, whatever an earlier run left.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/program_state.h"
#include "platform/sim/machine.h"

namespace {

VORNI_PROGRAM_STATE uint32_t left_by_a_run;
VORNI_PROGRAM_STATE uint8_t bytes_left[300];

TEST(ProgramState, EveryRunStartsFromZero) {
    for (int run = 0; run < 2; ++run) {
        vorni::sim::Machine machine;
        uint32_t seen = 1;
        uint8_t seen_byte = 1;
        machine.run_function([&] {
            seen = left_by_a_run;
            seen_byte = bytes_left[299];
            left_by_a_run = 0xDEADBEEF;
            bytes_left[299] = 0x5A;
        });
        EXPECT_EQ(seen, 0u) << "run " << run;
        EXPECT_EQ(seen_byte, 0u) << "run " << run;
    }
    EXPECT_EQ(left_by_a_run, 0xDEADBEEFu);
}

} // namespace
