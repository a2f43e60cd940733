// The BIOS video services, the DAC ports and the time of day of the
// simulated PC: each reaches the current machine's VGA or clock.
#include "platform/clock.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"
#include "platform/video.h"

namespace vorni {

using sim::Machine;

namespace {
sim::Vga& vga() {
    return Machine::current().vga();
}
} // namespace

VideoMode bios_video_mode() {
    return vga().video_mode();
}
uint8_t bios_last_text_row() {
    return vga().last_text_row();
}
CursorPlace bios_cursor(uint8_t page) {
    return vga().cursor(page);
}
VideoStateInfo bios_video_state() {
    return vga().state_info();
}
void bios_set_video_mode(uint8_t mode) {
    vga().set_mode(mode);
}
void bios_set_cursor_shape(uint8_t start, uint8_t end) {
    vga().set_cursor_shape(start, end);
}
void bios_set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    vga().set_cursor(page, row, column);
}
void bios_select_page(uint8_t page) {
    vga().select_page(page);
}
void bios_scroll_up(uint8_t lines, uint8_t fill, uint8_t top_row, uint8_t left_column,
                    uint8_t bottom_row, uint8_t right_column) {
    vga().scroll_up(lines, fill, top_row, left_column, bottom_row, right_column);
}
void bios_write_character(uint8_t byte, uint8_t colour, uint8_t page, uint16_t count) {
    vga().write_character(byte, colour, page, count);
}
void bios_set_palette_registers(const uint8_t (&registers)[17]) {
    vga().set_palette_registers(registers);
}
void bios_set_dac_register(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    vga().set_dac(index, sim::Rgb6{red, green, blue});
}
void bios_set_dac_block(uint8_t first, uint16_t count, const uint8_t* triples) {
    vga().set_dac_block(first, count, triples);
}
void bios_select_scan_lines(uint8_t code) {
    vga().select_scan_lines(code);
}
void bios_set_gray_scale_summing(bool on) {
    vga().set_gray_scale_summing(on);
}
void bios_load_8x8_font() {
    vga().load_8x8_font();
}
uint8_t bios_equipment_byte() {
    return vga().equipment_byte();
}
void bios_set_equipment_byte(uint8_t value) {
    vga().set_equipment_byte(value);
}

void port_write(uint16_t port, uint8_t value) {
    Machine& machine = Machine::current();
    machine.vga().port_write(port, value, machine.clock().elapsed_counts());
}

DosTime dos_time_of_day() {
    return Machine::current().clock().read();
}

} // namespace vorni
