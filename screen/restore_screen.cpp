#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace vorni {

using namespace detail;

namespace {
constexpr uint8_t scan_lines_350 = 1;
constexpr uint8_t scan_lines_400 = 2;
constexpr uint8_t rows_of_350_lines_8x8 = 43;
constexpr uint8_t rows_of_400_lines_8x8 = 50;

// The EGA colours of the text modes and the 16-colour graphics modes: the
// attribute registers point into the first 64 DAC registers, which hold
// the 64 combinations of the bits rgbRGB.
constexpr uint8_t ega_palette_registers[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                               0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};

bool uses_ega_palette(uint8_t mode) {
    return mode <= 0x03 || mode == 0x0D || mode == 0x0E || mode == 0x10 || mode == 0x12;
}

void load_ega_palette() {
    // Colour j / 3's red, green or blue as j % 3 says: red from bits 2 and
    // 5, green from 1 and 4, blue from 0 and 3; the lower bit of each pair
    // is worth 42, the upper 21.
    uint8_t levels[64 * 3];
    for (uint8_t j = 0; j < sizeof levels; ++j) {
        const uint8_t bits = uint8_t((j / 3) >> (2 - j % 3));
        levels[j] = uint8_t(((bits & 1) * 2 + ((bits >> 3) & 1)) * 21);
    }
    bios_set_palette_registers(ega_palette_registers);
    bios_set_dac_block(0, 64, levels);
}

void switch_to(const StartupScreen& start) {
    const VideoStateInfo state = bios_video_state();
    prepare_display_for(start.mode, state.state_flags);
    if (start.kind == ScreenKind::text)
        bios_select_scan_lines(start.rows == rows_of_350_lines_8x8 ? scan_lines_350
                                                                   : scan_lines_400);
    bios_set_video_mode(start.mode);
    if (start.rows == rows_of_350_lines_8x8 || start.rows == rows_of_400_lines_8x8)
        bios_load_8x8_font();
}
} // namespace

void restore_screen() {
    ScreenRecord& record = screen_record();
    if (!record.used) return;
    const StartupScreen& start = record.startup;
    const ScreenState& now = record.current;
    // Whether the kind, columns or rows differ: the first four bytes of each,
    // in the same order, compared as one little-endian word with the mode's
    // byte masked out (a smaller test than three).
    static_assert(offsetof(StartupScreen, mode) == 1 && offsetof(ScreenState, mode) == 1);
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    uint32_t start_layout;
    uint32_t now_layout;
    copy_bytes(&start_layout, &start, sizeof start_layout);
    copy_bytes(&now_layout, &now, sizeof now_layout);
    const bool differs = ((start_layout ^ now_layout) & ~uint32_t(0xFF00)) != 0;
    if (differs) {
        switch_to(start);
        record.current = ScreenState{start.kind, start.mode, start.columns, start.rows, 1, 1};
    } else if (uses_ega_palette(start.mode)) {
        // A mode set loads the mode's palette itself; without one, the
        // program's palette changes are taken back here.
        load_ega_palette();
    }
    bios_select_page(start.page);
    if (start.kind == ScreenKind::text) bios_set_cursor_shape(start.cursor_start, start.cursor_end);
}

} // namespace vorni
