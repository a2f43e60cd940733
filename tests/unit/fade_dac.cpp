// The two ramps as the DAC ports see them: index 0 to 3C8h, then red, green
// and blue to 3C9h, 32 times; one clock step per pass; colour 0 left at the
// last triple, the text colour and the border untouched.
#include <gtest/gtest.h>

#include <vector>

#include "screen/fade.h"
#include "screen/screen.h"
#include "tests/unit/screen_cells.h"

namespace vorni {
namespace {

// Plays each ramp on an open screen of a simulated machine and compares the logged port writes
// with a table of expected colours. passes_of cuts the flat log into groups of four, colours
// strips the times for the comparison, and the times then show that the passes fall on successive
// clock ticks. Because the whole log is compared, a stray DAC write while the screen opens would
// fail the test too. A separate test looks at the text that follows the fade-in.
struct Triple {
    int red, green, blue;
    friend bool operator==(Triple, Triple) = default;
};

// Red is 2k - 1 in pass k, and green and blue are 0.6 of red, rounded down: pass 3 has red 5 and
// 3.0 gives 3, pass 32 has red 63 and 37.8 gives 37.
const std::vector<Triple> fade_in_triples = {
    {1, 0, 0},    {3, 1, 1},    {5, 3, 3},    {7, 4, 4},    {9, 5, 5},    {11, 6, 6},
    {13, 7, 7},   {15, 9, 9},   {17, 10, 10}, {19, 11, 11}, {21, 12, 12}, {23, 13, 13},
    {25, 15, 15}, {27, 16, 16}, {29, 17, 17}, {31, 18, 18}, {33, 19, 19}, {35, 21, 21},
    {37, 22, 22}, {39, 23, 23}, {41, 24, 24}, {43, 25, 25}, {45, 27, 27}, {47, 28, 28},
    {49, 29, 29}, {51, 30, 30}, {53, 31, 31}, {55, 33, 33}, {57, 34, 34}, {59, 35, 35},
    {61, 36, 36}, {63, 37, 37},
};

// This is not the other table reversed: red is 64 - 2k, so it runs over the even values. Green and
// blue follow the same rule, as in pass 3, where 0.6 of 58 is 34.8 and gives 34.
const std::vector<Triple> fade_out_triples = {
    {62, 37, 37}, {60, 36, 36}, {58, 34, 34}, {56, 33, 33}, {54, 32, 32}, {52, 31, 31},
    {50, 30, 30}, {48, 28, 28}, {46, 27, 27}, {44, 26, 26}, {42, 25, 25}, {40, 24, 24},
    {38, 22, 22}, {36, 21, 21}, {34, 20, 20}, {32, 19, 19}, {30, 18, 18}, {28, 16, 16},
    {26, 15, 15}, {24, 14, 14}, {22, 13, 13}, {20, 12, 12}, {18, 10, 10}, {16, 9, 9},
    {14, 8, 8},   {12, 7, 7},   {10, 6, 6},   {8, 4, 4},    {6, 3, 3},    {4, 2, 2},
    {2, 1, 1},    {0, 0, 0},
};

struct Pass {
    Triple colour;
    uint64_t clock_counts; // of its index write
};

// The port writes as passes; fails the test on a write out of the pattern.
std::vector<Pass> passes_of(const std::vector<sim::PortWrite>& writes) {
    std::vector<Pass> passes;
    EXPECT_EQ(writes.size() % 4, 0u);
    // The bound i + 3 keeps an incomplete last group from being read; the check above has already
    // reported it.
    for (size_t i = 0; i + 3 < writes.size(); i += 4) {
        EXPECT_EQ(writes[i].port, 0x3C8);
        EXPECT_EQ(writes[i].value, 0);
        for (size_t k = 1; k < 4; ++k) EXPECT_EQ(writes[i + k].port, 0x3C9);
        passes.push_back({{writes[i + 1].value, writes[i + 2].value, writes[i + 3].value},
                          writes[i].clock_counts});
    }
    return passes;
}

std::vector<Triple> colours(const std::vector<Pass>& passes) {
    std::vector<Triple> result;
    for (const Pass& p : passes) result.push_back(p.colour);
    return result;
}

// A double, so that the length of the ramp keeps its fraction of a tick.
constexpr double counts_per_tick = double(sim::Clock::counts_per_tick);

// The table is held by pointer, so a parameter stays small to copy and both ramps share one test
// body.
struct Ramp {
    const char* name;
    void (*run)();
    const std::vector<Triple>* triples;
};

class FadeRamp : public testing::TestWithParam<Ramp> {};

TEST_P(FadeRamp, WritesItsTriplesOnePerClockStep) {
    sim::Machine machine;
    sim::Vga& vga = machine.vga();
    uint64_t start = 0, end = 0;
    test::run_screen_steps(machine, [&] {
        open_screen();
        // Reading the simulated clock moves it forward.
        for (int i = 0; i < 20; ++i) machine.clock().read(); // into the middle of a tick
        start = machine.clock().elapsed_counts();
        GetParam().run();
        end = machine.clock().elapsed_counts();
    });
    const std::vector<Pass> passes = passes_of(vga.port_writes());
    EXPECT_EQ(colours(passes), *GetParam().triples);

    const double ramp_ticks = double(end - start) / counts_per_tick;
    // The first wait gets only the rest of a tick already begun and the other 31 take a whole one,
    // so the ramp lasts between 31 and 32 ticks.
    EXPECT_GE(ramp_ticks, 31.0);
    EXPECT_LE(ramp_ticks, 32.0);
    // Whole-number division turns each time into its tick number, and neighbouring passes must
    // differ by exactly one, however far into the tick each write came.
    for (size_t k = 1; k < passes.size(); ++k)
        EXPECT_EQ(passes[k].clock_counts / sim::Clock::counts_per_tick -
                      passes[k - 1].clock_counts / sim::Clock::counts_per_tick,
                  1u)
            << "pass " << k + 1;

    const Triple last = GetParam().triples->back();
    EXPECT_EQ(vga.dac(0), (sim::Rgb6{uint8_t(last.red), uint8_t(last.green), uint8_t(last.blue)}));
    // Full white, as the ramp may change no colour but 0.
    EXPECT_EQ(vga.dac(15), (sim::Rgb6{63, 63, 63}));
    EXPECT_EQ(vga.border(), (sim::Rgb8{0, 0, 0}));
}

// The last argument names each test after its ramp instead of its index.
INSTANTIATE_TEST_SUITE_P(Ramps, FadeRamp,
                         testing::Values(Ramp{"fade_in", test::fade_in_to_start_message,
                                              &fade_in_triples},
                                         Ramp{"fade_out", fade_out, &fade_out_triples}),
                         [](const testing::TestParamInfo<Ramp>& info) { return info.param.name; });

TEST(FadeIn, ThenPrintsAnEmptyLineAndTheStartMessageOnRow2) {
    sim::Machine machine;
    test::run_screen_steps(machine, [] {
        open_screen();
        test::fade_in_to_start_message();
    });
    for (int column = 1; column <= 80; ++column) {
        // " Αρχή αναβάθμισης": blanks in columns 1 and 6.
        const bool letter = column <= 17 && column != 1 && column != 6;
        EXPECT_EQ(test::cell_inked(machine.vga(), 2, column), letter) << "column " << column;
        EXPECT_FALSE(test::cell_inked(machine.vga(), 1, column));
        EXPECT_FALSE(test::cell_inked(machine.vga(), 3, column));
    }
    EXPECT_EQ(machine.vga().cursor(0).row, 2);
}

} // namespace
} // namespace vorni
