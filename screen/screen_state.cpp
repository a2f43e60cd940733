#include "screen/screen_state.h"

#include "core/program_state.h"
#include "platform/video.h"

namespace vorni::detail {

namespace {
VORNI_PROGRAM_STATE ScreenRecord record;

constexpr uint8_t equipment_video_bits = 0x30;
constexpr uint8_t equipment_colour_80 = 0x20;
constexpr uint8_t equipment_monochrome = 0x30;
constexpr uint8_t monochrome_mode = 0x07;
} // namespace

ScreenRecord& screen_record() {
    return record;
}

ScreenKind kind_of_mode(uint8_t mode) {
    switch (mode) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x07: return ScreenKind::text;
    case 0x04:
    case 0x05: return ScreenKind::graphics_4_colour;
    case 0x06:
    case 0x0F:
    case 0x11: return ScreenKind::graphics_2_colour;
    case 0x0D:
    case 0x0E:
    case 0x10:
    case 0x12: return ScreenKind::graphics_16_colour;
    case 0x13: return ScreenKind::graphics_256_colour;
    default: return ScreenKind::graphics_other;
    }
}

void place_cursor() {
    bios_set_cursor(0, uint8_t(record.current.row - 1), uint8_t(record.current.column - 1));
}

void end_line() {
    ScreenState& s = record.current;
    s.column = 1;
    if (s.row >= last_scrolling_row) {
        bios_scroll_up(1, fill_colour, 0, 0, last_scrolling_row - 1, grid_columns - 1);
        s.row = last_scrolling_row;
    } else {
        ++s.row;
    }
    place_cursor();
}

void prepare_display_for(uint8_t mode, uint8_t state_flags) {
    const bool monochrome = mode == monochrome_mode;
    const uint8_t equipment = bios_equipment_byte();
    bios_set_equipment_byte(uint8_t((equipment & ~equipment_video_bits) |
                                    (monochrome ? equipment_monochrome : equipment_colour_80)));
    if (!(state_flags & state_flag_monochrome_attached)) bios_set_gray_scale_summing(monochrome);
}

} // namespace vorni::detail
