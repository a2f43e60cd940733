#pragma once
// What the screen operations share: the display found at start, the layout
// in use and the print position. Internal to screen/; tests read it.
#include <cstdint>

namespace vorni::detail {

enum class ScreenKind : uint8_t {
    text,
    graphics_2_colour,
    graphics_4_colour,
    graphics_16_colour,
    graphics_256_colour,
    graphics_other,
};

ScreenKind kind_of_mode(uint8_t mode);

// Its first four fields in ScreenState's order, so that a state made from it
// copies them as one.
struct StartupScreen {
    ScreenKind kind;
    uint8_t mode;
    uint8_t columns;
    uint8_t rows;
    uint8_t page;
    uint8_t cursor_start;
    uint8_t cursor_end;
};

// Rows and columns here count from 1, as the print position rules do.
struct ScreenState {
    ScreenKind kind;
    uint8_t mode;
    uint8_t columns;
    uint8_t rows;
    uint8_t row;
    uint8_t column;
};

struct ScreenRecord {
    StartupScreen startup;
    ScreenState current;
    bool used; // open_screen has run since the start
};

ScreenRecord& screen_record();

// The print position rules of the graphics screen.
inline constexpr uint8_t grid_columns = 80;
inline constexpr uint8_t grid_rows = 30;
inline constexpr uint8_t last_scrolling_row = 29;
inline constexpr uint8_t text_colour = 15;
inline constexpr uint8_t fill_colour = 0;
inline constexpr uint8_t graphics_mode = 0x12;

// Line end: column 1 of the next row; on rows 29 and 30 rows 1-29 scroll up
// one row instead and the position is column 1 of row 29.
void end_line();
// The system cursor to the print position (page 0).
void place_cursor();

// Sets the initial-video bits of the equipment byte (colour, or monochrome
// for mode 7) and switches gray-scale summing off for colour, on for mode 7,
// unless the BIOS's state flags (VideoStateInfo) report a monochrome display
// attached.
void prepare_display_for(uint8_t mode, uint8_t state_flags);

} // namespace vorni::detail
