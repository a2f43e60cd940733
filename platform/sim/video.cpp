// The BIOS video services (INT 10h) and the equipment byte of the simulated
// PC: each reaches the current machine's VGA.
#include "platform/video.h"
#include "platform/sim/machine.h"
#include "platform/sim/service_call.h"

namespace vorni {

using sim::Machine;

namespace {
sim::Vga& vga() {
    return Machine::current().vga();
}

// One line of the full transcript: "10h/AH name arguments".
void bios_call(unsigned function, const std::string& what) {
    Machine::current().trace().add_other("10h/" + sim::hex_byte(function) + " " + what);
}

// The video bits of the BIOS data area's equipment word, read or written.
void equipment_line(const std::string& what) {
    Machine::current().trace().add_other("BIOS data 0040h:0010h equipment " + what);
}
} // namespace

VideoMode bios_video_mode() {
    const VideoMode mode = vga().video_mode();
    bios_call(0x0F, "video mode -> mode " + sim::hex_byte(mode.mode) + " columns " +
                        std::to_string(mode.columns) + " page " + std::to_string(mode.active_page));
    return mode;
}
uint8_t bios_last_text_row() {
    const uint8_t row = vga().last_text_row();
    bios_call(0x11, "AL=30h font information -> last row " + std::to_string(row));
    return row;
}
CursorPlace bios_cursor(uint8_t page) {
    const CursorPlace cursor = vga().cursor(page);
    bios_call(0x03, "cursor page " + std::to_string(page) + " -> row " +
                        std::to_string(cursor.row) + " column " + std::to_string(cursor.column) +
                        " shape " + sim::hex_byte(cursor.shape_start) + " " +
                        sim::hex_byte(cursor.shape_end));
    return cursor;
}
VideoStateInfo bios_video_state() {
    const VideoStateInfo info = vga().state_info();
    if (!info.answered)
        bios_call(0x1B, "state information -> not answered");
    else
        bios_call(0x1B, "state information -> display code " +
                            sim::hex_byte(info.active_display_code) + " state " +
                            sim::hex_byte(info.state_flags) + " modes " +
                            sim::hex_byte(info.modes_supported[0]) + " " +
                            sim::hex_byte(info.modes_supported[1]) + " " +
                            sim::hex_byte(info.modes_supported[2]));
    return info;
}
void bios_set_video_mode(uint8_t mode) {
    bios_call(0x00, "set mode " + sim::hex_byte(mode));
    vga().set_mode(mode);
}
void bios_set_cursor_shape(uint8_t start, uint8_t end) {
    bios_call(0x01, "cursor shape " + sim::hex_byte(start) + " " + sim::hex_byte(end));
    vga().set_cursor_shape(start, end);
}
void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    bios_call(0x02, "cursor page " + std::to_string(page) + " row " + std::to_string(row) +
                        " column " + std::to_string(column));
    vga().set_cursor(page, row, column);
}
void bios_select_page(uint8_t page) {
    bios_call(0x05, "page " + std::to_string(page));
    vga().select_page(page);
}
void bios_scroll_up(uint8_t lines, uint8_t fill, uint8_t top_row, uint8_t left_column,
                    uint8_t bottom_row, uint8_t right_column) {
    bios_call(0x06, "scroll up " + std::to_string(lines) + " rows " + std::to_string(top_row) +
                        "-" + std::to_string(bottom_row) + " fill " + std::to_string(fill));
    vga().scroll_up(lines, fill, top_row, left_column, bottom_row, right_column);
}
void bios_write_character(uint8_t byte, uint8_t colour, uint8_t page, uint16_t count) {
    bios_call(0x09, "write " + sim::hex_byte(byte) + " colour " + std::to_string(colour) +
                        " page " + std::to_string(page) + " count " + std::to_string(count));
    vga().write_character(byte, colour, page, count);
}
void bios_set_palette_registers(const uint8_t (&registers)[17]) {
    bios_call(0x10, "AL=02h palette registers and border " + std::to_string(registers[16]));
    vga().set_palette_registers(registers);
}
void bios_set_dac_register(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    bios_call(0x10, "AL=10h DAC " + std::to_string(index) + " = " + std::to_string(red) + "," +
                        std::to_string(green) + "," + std::to_string(blue));
    vga().set_dac(index, sim::Rgb6{red, green, blue});
}
void bios_set_dac_block(uint8_t first, uint16_t count, const uint8_t* triples) {
    bios_call(0x10,
              "AL=12h DAC " + std::to_string(first) + " to " + std::to_string(first + count - 1));
    vga().set_dac_block(first, count, triples);
}
void bios_select_scan_lines(uint8_t code) {
    bios_call(0x12, "BL=30h scan lines AL=" + sim::hex_byte(code));
    vga().select_scan_lines(code);
}
void bios_set_gray_scale_summing(bool on) {
    bios_call(0x12, std::string("BL=33h gray-scale summing ") + (on ? "on" : "off"));
    vga().set_gray_scale_summing(on);
}
void bios_load_8x8_font() {
    bios_call(0x11, "AL=12h 8x8 font");
    vga().load_8x8_font();
}
uint8_t bios_equipment_byte() {
    const uint8_t value = vga().equipment_byte();
    equipment_line("-> " + sim::hex_byte(value));
    return value;
}
void bios_set_equipment_byte(uint8_t value) {
    equipment_line("<- " + sim::hex_byte(value));
    vga().set_equipment_byte(value);
}

} // namespace vorni
