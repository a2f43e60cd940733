// Setting up the graphics screen: the mode, the palette and the border, the
// display preparation, a display already in mode 12h, and the displays that
// the program refuses.
#include <gtest/gtest.h>

#include "screen/screen.h"
#include "tests/unit/screen_cells.h"

namespace vorni {
namespace {

constexpr sim::Rgb6 default_palette[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

TEST(OpenScreen, SetsMode12hWithTheDefaultPaletteAndABlackBorder) {
    sim::Machine machine;
    sim::Vga& vga = machine.vga();
    vga.set_equipment_byte(0x30 | 0x01); // monochrome initial video, a floppy drive
    vga.set_gray_scale_summing(true);
    vga.set_dac(16, {5, 5, 5});
    test::run_screen_steps(machine, [] { open_screen(); });

    EXPECT_EQ(vga.mode(), 0x12);
    EXPECT_EQ(vga.equipment_byte(), 0x20 | 0x01);
    EXPECT_FALSE(vga.gray_scale_summing());
    for (uint8_t k = 0; k < 16; ++k) {
        EXPECT_EQ(vga.palette_register(k), k);
        EXPECT_EQ(vga.dac(k), default_palette[k]) << int(k);
    }
    EXPECT_EQ(vga.palette_register(16), 16);
    EXPECT_EQ(vga.dac(16), (sim::Rgb6{0, 0, 0}));
    EXPECT_EQ(vga.cursor(0).row, 0);
    EXPECT_EQ(vga.cursor(0).column, 0);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) ASSERT_EQ(vga.pixel(x, y), 0);
}

TEST(OpenScreen, LeavesGrayScaleSummingAloneWithAMonochromeDisplayAttached) {
    sim::Machine machine;
    machine.vga().set_monochrome_attached(true);
    machine.vga().set_gray_scale_summing(true);
    test::run_screen_steps(machine, [] { open_screen(); });
    EXPECT_EQ(machine.vga().mode(), 0x12);
    EXPECT_TRUE(machine.vga().gray_scale_summing());
}

TEST(OpenScreen, AlreadyInMode12hKeepsTheScreenAndItsPalette) {
    sim::Machine machine;
    sim::Vga& vga = machine.vga();
    vga.set_mode(0x12);
    vga.set_cursor(0, 10, 10);
    vga.write_character('A', 15, 0, 1);
    vga.set_dac(0, {1, 2, 3});
    vga.set_palette_registers({0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63, 0});
    test::run_screen_steps(machine, [] {
        open_screen();
        print_line(text("B"));
    });
    EXPECT_TRUE(test::cell_inked(vga, 11, 11)) << "the screen was cleared";
    EXPECT_EQ(vga.dac(0), (sim::Rgb6{1, 2, 3}));
    EXPECT_EQ(vga.palette_register(6), 20);
    EXPECT_TRUE(test::cell_inked(vga, 1, 1)) << "printing starts at row 1, column 1";
}

struct Refusal {
    const char* name;
    sim::Display display;
};

class RefusedDisplay : public testing::TestWithParam<Refusal> {};

// The whole program on such a display: the failure stop comes before the
// first step of the fade, and the start-up mode is still there.
TEST_P(RefusedDisplay, StopsWithIllegalFunctionCallBeforeTheFade) {
    sim::Machine machine;
    machine.vga().set_display(GetParam().display);
    const uint8_t equipment = machine.vga().equipment_byte();
    const sim::RunResult result = machine.run();
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_NE(result.console.find("Illegal function call in line"), std::string::npos)
        << result.console;
    EXPECT_TRUE(machine.vga().port_writes().empty());
    EXPECT_EQ(machine.vga().mode(), 0x03);
    EXPECT_EQ(machine.vga().rows(), 25);
    EXPECT_EQ(machine.vga().equipment_byte(), equipment);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, RefusedDisplay,
    testing::Values(Refusal{"without_mode_12h", sim::Display::vga_without_mode_12h},
                    Refusal{"without_vga_bios", sim::Display::ega}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

} // namespace
} // namespace vorni
