// BIOS video services (INT 10h) and the BIOS data area's equipment byte.
#include "platform/video.h"

#include "platform/dos/far_memory.h"
#include "platform/dos/registers.h"

namespace vorni {

using dos::high_byte;
using dos::low_byte;

namespace {
constexpr uint16_t equipment_offset = 0x0010;

// One INT 10h with the registers a video service reads (in the compiler's
// argument order); all of them back.
// Shared by every wrapper, so each one is a call with its numbers.
[[gnu::noinline]] dos::Registers video(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t bx = 0) {
    dos::Registers r{ax, bx, cx, dx};
    dos::call<vorni_int10>(r);
    return r;
}

// The same with CX = BX = 0: all in registers, no argument pushed.
[[gnu::noinline]] dos::Registers video(uint16_t ax, uint16_t dx = 0) {
    return video(ax, dx, 0, 0);
}

uint16_t word(uint8_t high, uint8_t low) {
    return uint16_t(high << 8 | low);
}

uint16_t read_word(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}
} // namespace

VideoMode bios_video_mode() {
    const dos::Registers r = video(0x0F00);
    return VideoMode{low_byte(r.ax), high_byte(r.ax), high_byte(r.bx)};
}

// DL enters as 0, which a BIOS without the call leaves.
uint8_t bios_last_text_row() {
    return low_byte(video(0x1130).dx);
}

CursorPlace bios_cursor(uint8_t page) {
    const dos::Registers r = video(0x0300, 0, 0, word(page, 0));
    return CursorPlace{high_byte(r.dx), low_byte(r.dx), high_byte(r.cx), low_byte(r.cx)};
}

VideoStateInfo bios_video_state() {
    uint8_t buffer[64] = {};
    dos::IndexRegisters r{{0x1B00}, 0, dos::offset_of(buffer)};
    dos::call<vorni_int10_index>(r);
    VideoStateInfo info;
    info.answered = low_byte(r.ax) == 0x1B;
    if (!info.answered) return info;
    info.active_display_code = buffer[0x25];
    info.state_flags = buffer[0x2D];
    const uint16_t table_offset = read_word(buffer);
    const uint16_t table_segment = read_word(buffer + 2);
    for (uint16_t i = 0; i < 3; ++i)
        info.modes_supported[i] = dos::far_byte(table_segment, uint16_t(table_offset + i));
    return info;
}

void bios_set_video_mode(uint8_t mode) {
    video(mode);
}

void bios_set_cursor_shape(uint8_t start, uint8_t end) {
    video(0x0100, 0, word(start, end));
}

void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    video(0x0200, word(row, column), 0, word(page, 0));
}

void bios_select_page(uint8_t page) {
    video(uint16_t(0x0500 | page));
}

void bios_scroll_up(uint8_t lines, uint8_t fill, uint8_t top_row, uint8_t left_column,
                    uint8_t bottom_row, uint8_t right_column) {
    video(uint16_t(0x0600 | lines), word(bottom_row, right_column), word(top_row, left_column),
          word(fill, 0));
}

void bios_write_character(uint8_t byte, uint8_t colour, uint8_t page, uint16_t count) {
    video(uint16_t(0x0900 | byte), 0, count, word(page, colour));
}

// ES:DX: the program's own segment holds the table.
void bios_set_palette_registers(const uint8_t (&registers)[17]) {
    video(0x1002, dos::offset_of(registers));
}

void bios_set_dac_register(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    video(0x1010, word(red, 0), word(green, blue), index);
}

void bios_set_dac_block(uint8_t first, uint16_t count, const uint8_t* triples) {
    video(0x1012, dos::offset_of(triples), count, first);
}

void bios_select_scan_lines(uint8_t code) {
    video(uint16_t(0x1200 | code), 0, 0, 0x30);
}

void bios_set_gray_scale_summing(bool on) {
    video(on ? 0x1200 : 0x1201, 0, 0, 0x33);
}

void bios_load_8x8_font() {
    video(0x1112);
}

uint8_t bios_equipment_byte() {
    return dos::bios_data_byte<equipment_offset>();
}

void bios_set_equipment_byte(uint8_t value) {
    dos::set_bios_data_byte<equipment_offset>(value);
}

} // namespace vorni
