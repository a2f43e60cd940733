#pragma once
// BIOS video services (INT 10h) of a VGA-class display, and the initial-video
// bits of the BIOS equipment byte. Rows and columns are counted from 0 here,
// as the BIOS counts them.
#include <cstdint>

namespace vorni {

struct VideoMode {
    uint8_t mode = 0;
    uint8_t columns = 0;
    uint8_t active_page = 0;
    uint8_t unused = 0; // four bytes: the answer comes back in a register
};

struct CursorPlace {
    uint8_t row = 0;
    uint8_t column = 0;
    uint8_t shape_start = 0; // CH: first scan line
    uint8_t shape_end = 0;   // CL: last scan line
};

// What INT 10h AH=1Bh tells, with the first three bytes of the static
// functionality table its buffer points to (one bit per mode, 00h-13h).
struct VideoStateInfo {
    bool answered = false;           // AL came back as 1Bh
    uint8_t active_display_code = 0; // buffer byte 25h
    uint8_t state_flags = 0;         // buffer byte 2Dh
    uint8_t modes_supported[3] = {}; // static functionality table bytes 0-2
};

inline constexpr uint8_t state_flag_monochrome_attached = 0x04;

// INT 10h AH=0Fh.
VideoMode bios_video_mode();
// INT 10h AX=1130h, BH=0, entered with DL=0: DL as the BIOS leaves it (the
// last text row), so 0 means the BIOS did not answer.
uint8_t bios_last_text_row();
// INT 10h AH=03h: the cursor of `page`.
CursorPlace bios_cursor(uint8_t page);
// INT 10h AH=1Bh, BX=0, with a 64-byte buffer.
VideoStateInfo bios_video_state();

// INT 10h AH=00h: sets the mode, clearing the screen.
void bios_set_video_mode(uint8_t mode);
// INT 10h AH=01h.
void bios_set_cursor_shape(uint8_t start, uint8_t end);
// INT 10h AH=02h.
void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column);
// INT 10h AH=05h.
void bios_select_page(uint8_t page);
// INT 10h AH=06h: scrolls the window up by `lines`, filling with `fill`.
void bios_scroll_up(uint8_t lines, uint8_t fill, uint8_t top_row, uint8_t left_column,
                    uint8_t bottom_row, uint8_t right_column);
// INT 10h AH=09h: `count` copies of `byte` at the cursor of `page`; the
// cursor does not move.
void bios_write_character(uint8_t byte, uint8_t colour, uint8_t page, uint16_t count);
// INT 10h AX=1002h: the 16 attribute palette registers, then the border.
void bios_set_palette_registers(const uint8_t (&registers)[17]);
// INT 10h AX=1010h.
void bios_set_dac_register(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// INT 10h AX=1012h: `count` triples (red, green, blue) from `first` on.
void bios_set_dac_block(uint8_t first, uint16_t count, const uint8_t* triples);
// INT 10h AH=12h, BL=30h: 0 for 200, 1 for 350, 2 for 400 scan lines, taking
// effect at the next text mode set.
void bios_select_scan_lines(uint8_t code);
// INT 10h AH=12h, BL=33h: AL=0 switches gray-scale summing on, AL=1 off.
void bios_set_gray_scale_summing(bool on);
// INT 10h AX=1112h, BL=0: the 8x8 font into block 0, rows follow from it.
void bios_load_8x8_font();

// The equipment byte of the BIOS data area (0040h:0010h).
uint8_t bios_equipment_byte();
void bios_set_equipment_byte(uint8_t value);

} // namespace vorni
