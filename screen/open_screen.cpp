#include "core/failure_stop.h"
#include "platform/video.h"
#include "runtime/close_down.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace vorni {

using namespace detail;

namespace {
constexpr uint8_t first_vga_display_code = 6;
constexpr uint8_t dac_border = 16;

// 6-bit red, green, blue of DAC registers 0-15.
constexpr uint8_t default_palette[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Colour k shows DAC register k; the border shows register 16, kept black,
// so it stays black whatever the fade does to register 0.
constexpr uint8_t palette_registers[17] = {0, 1,  2,  3,  4,  5,  6,  7,         8,
                                           9, 10, 11, 12, 13, 14, 15, dac_border};

bool offers_mode_12h(const VideoStateInfo& state) {
    return state.answered && state.active_display_code >= first_vga_display_code &&
           (state.modes_supported[graphics_mode / 8] & (1u << (graphics_mode % 8))) != 0;
}

bool already_in_graphics_mode() {
    const VideoMode found = bios_video_mode();
    return found.mode == graphics_mode && found.columns == grid_columns &&
           bios_last_text_row() == grid_rows - 1;
}
} // namespace

void open_screen() {
    ScreenRecord& record = screen_record();
    record.used = true;
    register_release(Held::screen, restore_screen);
    const VideoStateInfo state = bios_video_state();
    if (!offers_mode_12h(state)) failure_stop(Message::illegal_function_call);

    record.current =
        ScreenState{ScreenKind::graphics_16_colour, graphics_mode, grid_columns, grid_rows, 1, 1};
    if (already_in_graphics_mode()) return;

    prepare_display_for(graphics_mode, state.state_flags);
    bios_set_video_mode(graphics_mode);
    bios_set_dac_register(dac_border, 0, 0, 0);
    bios_set_palette_registers(palette_registers);
    bios_set_dac_block(0, 16, &default_palette[0][0]);
    place_cursor();
}

} // namespace vorni
