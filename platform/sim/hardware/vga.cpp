/*
 * Keeps a simulated screen in memory and renders it on demand. set_mode chooses between character
 * cells and a frame buffer of colour numbers, and sets the rows and columns at which writing and
 * scrolling stop. Colours stay numbers until picture() looks them up through the palette and the
 * DAC, so a palette change also alters what is already drawn. Both stores keep a fixed row stride
 * in every mode, so a position is indexed the same way throughout.
 */
#include "platform/sim/hardware/vga.h"

#include <algorithm>

namespace vorni::sim {

namespace {
// Text modes leave width and height at 0, because set_mode works them out from the columns and the
// selected scan lines.
struct ModeInfo {
    uint8_t mode;
    bool text;
    uint8_t columns;
    uint8_t rows;
    int width;  // graphics modes
    int height; // graphics modes
};

constexpr ModeInfo modes[] = {
    {0x00, true, 40, 25, 0, 0},      {0x01, true, 40, 25, 0, 0},
    {0x02, true, 80, 25, 0, 0},      {0x03, true, 80, 25, 0, 0},
    {0x04, false, 40, 25, 320, 200}, {0x05, false, 40, 25, 320, 200},
    {0x06, false, 80, 25, 640, 200}, {0x07, true, 80, 25, 0, 0},
    {0x0D, false, 40, 25, 320, 200}, {0x0E, false, 80, 25, 640, 200},
    {0x0F, false, 80, 25, 640, 350}, {0x10, false, 80, 25, 640, 350},
    {0x11, false, 80, 30, 640, 480}, {0x12, false, 80, 30, 640, 480},
    {0x13, false, 40, 25, 320, 200},
};

// Null for a number the table does not list, such as 08h; callers must test before use.
const ModeInfo* find_mode(uint8_t mode) {
    for (const ModeInfo& m : modes)
        if (m.mode == mode) return &m;
    return nullptr;
}

constexpr uint8_t monochrome_mode = 0x07;
constexpr uint8_t vga_colour_display_code = 0x08;
// Text mode heights, indexed by scan_lines_code_.
constexpr int scan_lines[] = {200, 350, 400};

// Entries 0 to 15 turn a colour number into a DAC register and entry 16 is the border. Colour 6
// goes to register 14h, not 06h.
constexpr std::array<uint8_t, 17> ega_registers = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                   0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                                                   0x3C, 0x3D, 0x3E, 0x3F, 0x00};
constexpr std::array<uint8_t, 17> monochrome_registers = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08,
                                                          0x08, 0x08, 0x10, 0x18, 0x18, 0x18,
                                                          0x18, 0x18, 0x18, 0x18, 0x00};

// DAC register i of the EGA colours: the bits rgbRGB of i.
Rgb6 ega_colour(int i) {
    // The strong bit adds 42 and the weak one 21, so both give 63, the 6-bit maximum. For i = 14h,
    // bits 4 and 2 are set: red 42, green 21, blue 0, which is brown.
    auto level = [i](int strong, int weak) {
        return uint8_t(((i >> strong) & 1) * 42 + ((i >> weak) & 1) * 21);
    };
    return Rgb6{level(2, 5), level(1, 4), level(0, 3)};
}
} // namespace

// Room for the largest text screen from the start, so changing modes or row counts never resizes
// the cells.
Vga::Vga() : cells_(size_t(max_rows) * max_columns) {
    load_default_palette();
}

bool Vga::supports(uint8_t mode) const {
    if (!find_mode(mode)) return false;
    switch (display_) {
    case Display::vga: return true;
    case Display::vga_without_mode_12h: return mode != 0x12;
    case Display::ega: return mode <= 0x10;
    }
    return false;
}

// Pixel rows per character: 400 / 25 = 16 in the default text mode, 400 / 50 = 8 with the small
// font, 350 / 25 = 14 in mode 10h.
int Vga::char_height() const {
    if (text_) return scan_lines[scan_lines_code_] / rows_;
    return height_ / rows_;
}

VideoMode Vga::video_mode() const {
    return VideoMode{mode_, columns_, page_};
}

uint8_t Vga::last_text_row() const {
    return uint8_t(rows_ - 1);
}

CursorPlace Vga::cursor(uint8_t page) const {
    return CursorPlace{cursor_row_[page & 7], cursor_column_[page & 7], cursor_start_, cursor_end_};
}

VideoStateInfo Vga::state_info() const {
    VideoStateInfo info;
    // The fields stay as VideoStateInfo initialises them.
    if (display_ == Display::ega) return info;
    info.answered = true;
    info.active_display_code = vga_colour_display_code;
    info.state_flags = uint8_t((gray_summing_ ? 0x02 : 0) |
                               (monochrome_attached_ ? state_flag_monochrome_attached : 0));
    // One bit per mode, eight to a byte: mode 12h (18) is bit 2 of byte 2.
    for (int mode = 0; mode < 24; ++mode)
        if (supports(uint8_t(mode))) info.modes_supported[mode / 8] |= uint8_t(1u << (mode % 8));
    return info;
}

Rgb6 Vga::summed(Rgb6 c) const {
    if (!gray_summing_) return c;
    // The weights add up to 256, so the shift divides by their sum and full white stays 63; adding
    // 128 rounds to nearest. Red 42 alone gives (3234 + 128) >> 8 = 13.
    const uint8_t gray = uint8_t((77 * c.red + 151 * c.green + 28 * c.blue + 128) >> 8);
    return Rgb6{gray, gray, gray};
}

void Vga::load_default_palette() {
    palette_ = mode_ == monochrome_mode ? monochrome_registers : ega_registers;
    // Registers 64 to 255 become black.
    for (int i = 0; i < 256; ++i) dac_[size_t(i)] = i < 64 ? summed(ega_colour(i)) : Rgb6{};
}

void Vga::palette_changing() const {
    if (before_palette_change_) before_palette_change_();
}

void Vga::set_mode(uint8_t requested) {
    const uint8_t mode = requested & 0x7F;
    const bool keep_screen = (requested & 0x80) != 0;
    const ModeInfo* info = find_mode(mode);
    if (!info || !supports(mode)) return; // the BIOS ignores a mode it lacks
    // Must come before any field changes, since picture() reads the mode, sizes, cells and palette
    // of the outgoing screen.
    if (keep_frames_) frames_.push_back(picture());
    mode_ = mode;
    text_ = info->text;
    columns_ = info->columns;
    rows_ = info->rows;
    width_ = text_ ? columns_ * 8 : info->width;
    height_ = text_ ? scan_lines[scan_lines_code_] : info->height;
    page_ = 0;
    cursor_row_.fill(0);
    cursor_column_.fill(0);
    cursor_start_ = mode == monochrome_mode ? 0x0B : 0x06;
    cursor_end_ = mode == monochrome_mode ? 0x0C : 0x07;
    // Allocated once at the largest size and reused by later graphics modes. This happens even
    // when the screen is to be kept, because the drawing code indexes the buffer without checking
    // it.
    if (!text_ && frame_.empty()) frame_.assign(size_t(max_width) * max_height, 0);
    if (!keep_screen) {
        std::fill(cells_.begin(), cells_.end(), Cell{});
        std::fill(frame_.begin(), frame_.end(), uint8_t(0));
    }
    load_default_palette();
}

void Vga::set_cursor_shape(uint8_t start, uint8_t end) {
    cursor_start_ = start;
    cursor_end_ = end;
}

void Vga::set_cursor(uint8_t page, uint8_t row, uint8_t column) {
    cursor_row_[page & 7] = row;
    cursor_column_[page & 7] = column;
}

void Vga::select_page(uint8_t page) {
    page_ = page & 7;
}

// Bounds are inclusive and not clipped here; scroll_up has already limited them to the screen.
void Vga::clear_text_cells(int top, int left, int bottom, int right, uint8_t attribute) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cells_[cell(r, c)] = Cell{' ', attribute};
}

void Vga::fill_pixel_rows(int top_pixel, int bottom_pixel, int left, int right, uint8_t colour) {
    for (int y = top_pixel; y <= bottom_pixel; ++y)
        for (int x = left; x <= right; ++x) frame_[size_t(y) * max_width + size_t(x)] = colour;
}

// Moves a window of character cells up and fills the rows freed at its bottom. The corners are
// inclusive; bottom and right are clipped to the screen, and a window wholly outside it changes
// nothing and is not counted as a drawing.
void Vga::scroll_up(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right) {
    const int last_row = std::min<int>(bottom, rows_ - 1);
    const int last_column = std::min<int>(right, columns_ - 1);
    if (top > last_row || left > last_column) return;
    ++drawings_;
    const int height = last_row - top + 1;
    // Zero lines, or at least the window's height, clears it all: the copy loops then find no
    // source row. For rows 5 to 14, lines = 3 moves rows 8 to 14 up to 5 to 11 and blanks 12 to
    // 14.
    const int shift = lines == 0 || lines >= height ? height : lines;
    if (text_) {
        // Going from the top down reads each source row before it is overwritten.
        for (int r = top; r + shift <= last_row; ++r)
            for (int c = left; c <= last_column; ++c)
                cells_[cell(r, c)] = cells_[cell(r + shift, c)];
        clear_text_cells(last_row - shift + 1, left, last_row, last_column, fill);
        return;
    }
    const int ch = char_height();
    const int x0 = left * 8, x1 = last_column * 8 + 7;
    // The same move in pixel rows. Source and target are always different rows, so the copied
    // ranges cannot overlap.
    for (int y = top * ch; y + shift * ch <= (last_row + 1) * ch - 1; ++y)
        std::copy(frame_.begin() + long(size_t(y + shift * ch) * max_width + size_t(x0)),
                  frame_.begin() + long(size_t(y + shift * ch) * max_width + size_t(x1) + 1),
                  frame_.begin() + long(size_t(y) * max_width + size_t(x0)));
    fill_pixel_rows((last_row - shift + 1) * ch, (last_row + 1) * ch - 1, x0, x1, fill);
}

void Vga::draw_glyph(int row, int column, uint8_t byte, uint8_t colour) {
    const Glyphs& glyphs = font_8x16(font_);
    const int ch = char_height();
    for (int y = 0; y < ch; ++y) {
        const uint8_t line = glyphs[byte][y * 16 / ch];
        for (int x = 0; x < 8; ++x) {
            uint8_t& p = frame_[size_t(row * ch + y) * max_width + size_t(column * 8 + x)];
            const bool set = (line & (0x80 >> x)) != 0;
            // With bit 7 set the glyph is XORed in, so drawing it twice restores the screen.
            // Otherwise unset pixels are overwritten with colour 0.
            if (colour & 0x80)
                p = uint8_t(p ^ (set ? colour & 0x0F : 0));
            else
                p = set ? uint8_t(colour & 0x0F) : uint8_t(0);
        }
    }
}

// Repeats a character from the page's cursor without moving that cursor. It wraps at the right
// edge and stops at the bottom without scrolling: three characters from the last column of the
// last row write just one.
void Vga::write_character(uint8_t byte, uint8_t colour, uint8_t page, uint16_t count) {
    int row = cursor_row_[page & 7];
    int column = cursor_column_[page & 7];
    ++drawings_;
    for (uint16_t i = 0; i < count && row < rows_; ++i) {
        if (column >= columns_) {
            column = 0;
            ++row;
            if (row >= rows_) break;
        }
        if (text_)
            cells_[cell(row, column)] = Cell{byte, colour};
        else
            draw_glyph(row, column, byte, colour);
        ++column;
    }
}

// row and column are references, so changing them moves the active page's cursor.
void Vga::teletype(uint8_t byte, uint8_t colour) {
    uint8_t& row = cursor_row_[page_];
    uint8_t& column = cursor_column_[page_];
    // A cursor set below or beside the screen (the BIOS takes any place)
    // writes on its last row or column, never outside the cells.
    if (row >= rows_) row = uint8_t(rows_ - 1);
    if (column >= columns_) column = uint8_t(columns_ - 1);
    switch (byte) {
    case '\r': column = 0; return;
    // Leaves the switch for the line feed step below, keeping the column. A character that fills
    // the last column gets there too, but with column 0.
    case '\n': break;
    case '\b':
        if (column > 0) --column;
        return;
    case '\a': return;
    default:
        ++drawings_;
        if (text_)
            cells_[cell(row, column)].byte = byte;
        else
            draw_glyph(row, column, byte, colour);
        if (++column < columns_) return;
        column = 0;
    }
    if (row + 1 < rows_) {
        ++row;
        return;
    }
    // The cursor stays on the last row while the screen moves up. In a text mode the new row takes
    // the attribute of the cell at the cursor, read before the scroll.
    scroll_up(1, text_ ? cells_[cell(row, column)].attribute : 0, 0, 0, uint8_t(rows_ - 1),
              uint8_t(columns_ - 1));
}

void Vga::set_palette_registers(const uint8_t (&registers)[17]) {
    // The watcher has to run before the copy so that it still sees the old colours.
    palette_changing();
    std::copy(std::begin(registers), std::end(registers), palette_.begin());
}

void Vga::set_dac(uint8_t index, Rgb6 colour) {
    palette_changing();
    dac_[index] = summed(colour);
}

void Vga::set_dac_block(uint8_t first, uint16_t count, const uint8_t* triples) {
    palette_changing();
    // The sum is an int, so it stops at 256 rather than wrapping: first = 250 with count = 10 sets
    // registers 250 to 255 and ignores the last four triples.
    for (uint16_t i = 0; i < count && first + i < 256; ++i)
        dac_[size_t(first + i)] =
            summed(Rgb6{triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]});
}

void Vga::select_scan_lines(uint8_t code) {
    // Other codes would index past scan_lines, so they are ignored.
    if (code < 3) scan_lines_code_ = code;
}

void Vga::set_gray_scale_summing(bool on) {
    // Registers already loaded keep their colours; summing applies to later loads through
    // summed().
    gray_summing_ = on;
}

void Vga::load_8x8_font() {
    if (!text_) return;
    // Gives 25, 43 or 50 rows for 200, 350 or 400 scan lines, never more than max_rows. The next
    // set_mode restores the table's count.
    rows_ = uint8_t(scan_lines[scan_lines_code_] / 8);
}

// A colour takes one write of its index to 3C8h, then red, green and blue to 3C9h. Writing an
// index again drops a partly sent colour.
void Vga::port_write(uint16_t port, uint8_t value, uint64_t clock_counts) {
    port_writes_.push_back(PortWrite{port, value, clock_counts});
    if (port == 0x3C8) {
        dac_write_index_ = value;
        dac_component_ = 0;
    } else if (port == 0x3C9) {
        const uint8_t six_bit = value & 0x3F;
        if (dac_component_ == 0) dac_pending_.red = six_bit;
        if (dac_component_ == 1) dac_pending_.green = six_bit;
        if (dac_component_ == 2) {
            palette_changing();
            dac_pending_.blue = six_bit;
            // The register changes only once blue arrives, so no half-sent colour is shown. The
            // index then advances, wrapping from 255 to 0, so consecutive colours need no new
            // index.
            dac_[dac_write_index_++] = dac_pending_;
        }
        dac_component_ = (dac_component_ + 1) % 3;
    }
}

Rgb8 Vga::shown(uint8_t colour) const {
    // Mode 13h uses all eight bits as a DAC register number; the other modes send the low four
    // through the palette first.
    const Rgb6 c = mode_ == 0x13 ? dac_[colour] : dac_[palette_[colour & 0x0F]];
    return Rgb8{eight_bit(c.red), eight_bit(c.green), eight_bit(c.blue)};
}

Rgb8 Vga::border() const {
    const Rgb6 c = dac_[palette_[16]];
    return Rgb8{eight_bit(c.red), eight_bit(c.green), eight_bit(c.blue)};
}

Picture Vga::picture() const {
    Picture picture;
    const int ch = char_height();
    picture.width = width_;
    // Counted in whole character rows, so every pixel falls in a valid cell: 43 rows of 8 give
    // 344, not 350.
    picture.height = text_ ? rows_ * ch : height_;
    picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
    const Glyphs& glyphs = font_8x16(font_);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint8_t colour;
            if (text_) {
                const Cell& c = cells_[cell(y / ch, x / 8)];
                const bool set = (glyphs[c.byte][(y % ch) * 16 / ch] & (0x80 >> (x % 8))) != 0;
                // Low four bits for the glyph, bits 4 to 6 for the background; bit 7 has no
                // effect. Attribute 1Eh gives colour 14 on colour 1, and so does 9Eh.
                colour = set ? c.attribute & 0x0F : (c.attribute >> 4) & 0x07;
            } else {
                colour = pixel(x, y);
            }
            picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] = shown(colour);
        }
    return picture;
}

} // namespace vorni::sim
