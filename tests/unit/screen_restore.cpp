// Putting the display back at the end: each start-up text layout comes back
// with its rows, cursor shape, page and display preparation; an unused
// screen is left alone.
#include <gtest/gtest.h>

#include <array>

#include "screen/fade.h"
#include "screen/screen.h"
#include "tests/unit/screen_cells.h"

namespace vorni {
namespace {

struct StartLayout {
    const char* name;
    uint8_t mode;
    uint8_t scan_lines_code; // selected before the mode set
    bool font_8x8;
    uint8_t rows;
    uint8_t equipment_video_bits;
    bool gray_scale_summing;
};

const StartLayout layouts[] = {
    {"mode_3_25_rows", 0x03, 2, false, 25, 0x20, false},
    {"mode_3_43_rows", 0x03, 1, true, 43, 0x20, false},
    {"mode_3_50_rows", 0x03, 2, true, 50, 0x20, false},
    {"mode_7", 0x07, 2, false, 25, 0x30, true},
    {"mode_1_40_columns", 0x01, 2, false, 25, 0x20, false},
    // 16 colours and 80 columns as the program's screen, but 25 rows.
    {"mode_10h_graphics_25_rows", 0x10, 2, false, 25, 0x20, false},
};

class RestoreScreen : public testing::TestWithParam<StartLayout> {};

TEST_P(RestoreScreen, BringsBackTheStartUpLayout) {
    const StartLayout& start = GetParam();
    sim::Machine machine;
    sim::Vga& vga = machine.vga();
    vga.set_equipment_byte(start.equipment_video_bits);
    vga.select_scan_lines(start.scan_lines_code);
    vga.set_mode(start.mode);
    if (start.font_8x8) vga.load_8x8_font();
    vga.set_cursor_shape(0x01, 0x0E);
    vga.select_page(1);
    ASSERT_EQ(vga.rows(), start.rows);
    const uint8_t columns = vga.columns();

    test::run_screen_steps(machine, [] {
        record_screen();
        open_screen();
        print_line(text("X"));
        restore_screen();
    });

    EXPECT_EQ(vga.mode(), start.mode);
    EXPECT_EQ(vga.rows(), start.rows);
    EXPECT_EQ(vga.columns(), columns);
    EXPECT_EQ(vga.page(), 1);
    const bool text_mode = start.mode <= 0x03 || start.mode == 0x07;
    if (text_mode) { // a graphics mode shows no cursor: its shape is the mode set's
        EXPECT_EQ(vga.cursor(1).shape_start, 0x01);
        EXPECT_EQ(vga.cursor(1).shape_end, 0x0E);
    }
    EXPECT_EQ(vga.equipment_byte() & 0x30, start.equipment_video_bits);
    EXPECT_EQ(vga.gray_scale_summing(), start.gray_scale_summing);
    EXPECT_EQ(vga.character_at(0, 0), ' ') << "the mode set clears the screen";
}

INSTANTIATE_TEST_SUITE_P(Layouts, RestoreScreen, testing::ValuesIn(layouts),
                         [](const testing::TestParamInfo<StartLayout>& info) {
                             return info.param.name;
                         });

TEST(RestoreScreenUnused, ChangesNothingWhenTheScreenWasNeverOpened) {
    sim::Machine machine;
    sim::Vga& vga = machine.vga();
    vga.set_dac(0, {9, 9, 9});
    vga.set_cursor(0, 5, 5);
    vga.teletype('Z', 7);
    const sim::RunResult result = test::run_screen_steps(machine, [] {
        record_screen();
        restore_screen();
    });
    ASSERT_EQ(result.exit_code, -1) << "the steps ended the run:" << result.console;
    EXPECT_EQ(vga.dac(0), (sim::Rgb6{9, 9, 9}));
    EXPECT_EQ(vga.character_at(5, 5), 'Z');
}

// Started in mode 12h: the screen is kept, and the default palette of the
// mode takes back the fade's colour 0.
TEST(RestoreScreenInMode12h, KeepsTheScreenAndReloadsTheModesPalette) {
    sim::Machine machine;
    sim::Vga& vga = machine.vga();
    vga.set_mode(0x12);
    test::run_screen_steps(machine, [] {
        record_screen();
        open_screen();
        test::fade_in_to_start_message();
        restore_screen();
    });
    EXPECT_EQ(vga.mode(), 0x12);
    EXPECT_TRUE(test::cell_inked(vga, 2, 2)) << "the start message was cleared";
    EXPECT_EQ(vga.dac(0), (sim::Rgb6{0, 0, 0}));
    EXPECT_EQ(vga.dac(vga.palette_register(6)), (sim::Rgb6{42, 21, 0}));
    // Every one of the 64 EGA colours as the mode set itself loads them.
    std::array<sim::Rgb6, 64> restored;
    for (uint8_t k = 0; k < restored.size(); ++k) restored[k] = vga.dac(k);
    vga.set_mode(0x12);
    for (uint8_t k = 0; k < restored.size(); ++k) EXPECT_EQ(restored[k], vga.dac(k)) << int(k);
}

} // namespace
} // namespace vorni
