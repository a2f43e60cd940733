#pragma once
// The simulated PC's display: a VGA with its BIOS (INT 10h), as the program
// and DOS see it. Text modes keep characters and attributes; the graphics
// modes keep a frame buffer of colour numbers (640x480 at most). Colours go
// through the 16 attribute palette registers and the 256 DAC registers, as
// on the card. A display without mode 12h, or with no VGA BIOS at all, can be
// chosen to see the program refuse it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sim/hardware/font.h"
#include "platform/video.h"

namespace vorni::sim {

enum class Display : uint8_t {
    vga,                  // VGA BIOS, modes 00h-07h and 0Dh-13h
    vga_without_mode_12h, // answers like a VGA but does not list or set mode 12h
    ega,                  // no state-information call (INT 10h AH=1Bh unanswered)
};

struct Rgb6 {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(Rgb6, Rgb6) = default;
};

struct Rgb8 {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(Rgb8, Rgb8) = default;
};

// A picture of the screen as the monitor shows it.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> pixels; // row by row
    Rgb8 at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// One OUT to a VGA port, with the clock's place (PIT counts) when it was made.
struct PortWrite {
    uint16_t port = 0;
    uint8_t value = 0;
    uint64_t clock_counts = 0;
};

// The 6-bit DAC value as 8 bits, the way the card's output shows it.
inline uint8_t eight_bit(uint8_t six_bit) {
    return uint8_t(six_bit << 2 | six_bit >> 4);
}

class Vga {
  public:
    static constexpr int max_width = 640;
    static constexpr int max_height = 480;
    static constexpr int max_rows = 50;
    static constexpr int max_columns = 80;

    // Starts as DOS leaves a VGA: mode 03h, 80x25, cursor shape 06h-07h.
    Vga();

    void set_display(Display display) { display_ = display; }
    Display display() const { return display_; }
    void set_monochrome_attached(bool attached) { monochrome_attached_ = attached; }
    void set_font(FontPage page) { font_ = page; }
    // Keeps a picture of the screen as it stands before each mode set, the
    // moments a run's screens are seen longest before they are cleared.
    void keep_frames(bool on) { keep_frames_ = on; }
    const std::vector<Picture>& frames() const { return frames_; }
    // Called before each change of the DAC or the palette registers, while
    // the screen still shows the old colours (a fade's first step).
    void watch_palette(std::function<void()> before_change) {
        before_palette_change_ = std::move(before_change);
    }
    // How many character writes, teletype outputs and scrolls so far: tells
    // whether anything was drawn since a moment.
    uint64_t drawings() const { return drawings_; }

    // BIOS services, by their INT 10h functions.
    VideoMode video_mode() const;                               // 0Fh
    uint8_t last_text_row() const;                              // 1130h: DL
    CursorPlace cursor(uint8_t page) const;                     // 03h
    VideoStateInfo state_info() const;                          // 1Bh and the static table
    void set_mode(uint8_t mode);                                // 00h (bit 7: keep the screen)
    void set_cursor_shape(uint8_t start, uint8_t end);          // 01h
    void set_cursor(uint8_t page, uint8_t row, uint8_t column); // 02h
    void select_page(uint8_t page);                             // 05h
    void scroll_up(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right);                                                    // 06h
    void write_character(uint8_t byte, uint8_t colour, uint8_t page, uint16_t count); // 09h
    // 0Eh: `colour` (BL) is the glyph's colour in a graphics mode; a text
    // mode keeps the cell's attribute.
    void teletype(uint8_t byte, uint8_t colour);
    void set_palette_registers(const uint8_t (&registers)[17]);                // 1002h
    void set_dac(uint8_t index, Rgb6 colour);                                  // 1010h
    void set_dac_block(uint8_t first, uint16_t count, const uint8_t* triples); // 1012h
    void select_scan_lines(uint8_t code);                                      // 12h/30h
    void set_gray_scale_summing(bool on);                                      // 12h/33h
    void load_8x8_font();                                                      // 1112h
    uint8_t equipment_byte() const { return equipment_; }
    void set_equipment_byte(uint8_t value) { equipment_ = value; }

    // The DAC ports 3C8h and 3C9h, logged with the clock's place.
    void port_write(uint16_t port, uint8_t value, uint64_t clock_counts);
    const std::vector<PortWrite>& port_writes() const { return port_writes_; }

    // What tests look at.
    uint8_t mode() const { return mode_; }
    uint8_t rows() const { return rows_; }
    uint8_t columns() const { return columns_; }
    uint8_t page() const { return page_; }
    bool gray_scale_summing() const { return gray_summing_; }
    Rgb6 dac(uint8_t index) const { return dac_[index]; }
    uint8_t palette_register(uint8_t index) const { return palette_[index]; } // 16: border
    uint8_t pixel(int x, int y) const {
        return frame_.empty() ? 0 : frame_[size_t(y) * max_width + size_t(x)];
    }
    uint8_t character_at(int row, int column) const { return cells_[cell(row, column)].byte; }
    bool is_text_mode() const { return text_; }
    // The screen through the palette; text modes with 8-pixel cells.
    Picture picture() const;
    // The border's colour through the overscan register.
    Rgb8 border() const;

  private:
    struct Cell {
        uint8_t byte = ' ';
        uint8_t attribute = 0x07;
    };
    static size_t cell(int row, int column) { return size_t(row) * max_columns + size_t(column); }
    bool supports(uint8_t mode) const;
    int char_height() const;
    Rgb8 shown(uint8_t colour) const;
    Rgb6 summed(Rgb6 colour) const;
    void load_default_palette();
    void palette_changing() const;
    void draw_glyph(int row, int column, uint8_t byte, uint8_t colour);
    void clear_text_cells(int top, int left, int bottom, int right, uint8_t attribute);
    void fill_pixel_rows(int top_pixel, int bottom_pixel, int left, int right, uint8_t colour);

    Display display_ = Display::vga;
    bool monochrome_attached_ = false;
    FontPage font_ = FontPage::cp737;
    uint8_t mode_ = 0x03;
    bool text_ = true;
    uint8_t columns_ = 80;
    uint8_t rows_ = 25;
    int width_ = 640;
    int height_ = 400;
    uint8_t scan_lines_code_ = 2;
    uint8_t page_ = 0;
    std::array<uint8_t, 8> cursor_row_{};
    std::array<uint8_t, 8> cursor_column_{};
    uint8_t cursor_start_ = 0x06;
    uint8_t cursor_end_ = 0x07;
    bool gray_summing_ = false;
    uint8_t equipment_ = 0x20; // 80-column colour
    std::array<uint8_t, 17> palette_{};
    std::array<Rgb6, 256> dac_{};
    uint8_t dac_write_index_ = 0;
    int dac_component_ = 0;
    Rgb6 dac_pending_{};
    std::vector<Cell> cells_;
    // The pixels, made at the first graphics mode: a machine that stays in
    // text mode, as most tests' and every fuzzer's does, spends nothing on them.
    std::vector<uint8_t> frame_;
    std::vector<PortWrite> port_writes_;
    bool keep_frames_ = false;
    std::vector<Picture> frames_;
    std::function<void()> before_palette_change_;
    uint64_t drawings_ = 0;
};

} // namespace vorni::sim
