// SCRCHECK.EXE: the screen's set-up and restore on a real VGA BIOS. For each
// start-up layout (text mode 3 with 25, 43 and 50 rows, mode 7, mode 1, and
// mode 12h itself) it sets the layout up through the BIOS, records it, opens
// the graphics screen, prints a line, restores, and reads the display back.
// One line per layout goes to \SCREEN.TXT: what was found, then "ok" or
// "WRONG". Then one fade-out is timed by the DOS clock: 31 to 32 clock steps
// of about 5.49 hundredths each, one step more or less for where the reading
// falls. The exit code is the number of wrong lines. Linked with --wrap
// for program_main, so that it runs in place of the upgrade.
#include <cstdint>

#include "core/text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/video.h"
#include "runtime/console_state.h"
#include "screen/fade.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace {
using namespace vorni;

struct Layout {
    uint8_t mode;
    uint8_t scan_lines_code;
    bool font_8x8;
    uint8_t rows;
    uint8_t columns;
    uint8_t equipment_video_bits;
};

constexpr Layout layouts[] = {
    {0x03, 2, false, 25, 80, 0x20}, {0x03, 1, true, 43, 80, 0x20},  {0x03, 2, true, 50, 80, 0x20},
    {0x07, 2, false, 25, 80, 0x30}, {0x01, 2, false, 25, 40, 0x20}, {0x12, 2, false, 30, 80, 0x20},
};

constexpr uint8_t shape_start = 0x01;
constexpr uint8_t shape_end = 0x0E;
constexpr uint8_t text_page = 1;

FileHandle report;

void put(const char* bytes) {
    uint16_t n = 0;
    while (bytes[n]) ++n;
    (void)dos_write(report, bytes, n);
}

void put_hex(const char* name, uint8_t value) {
    char field[] = " xx=00";
    field[1] = name[0];
    field[2] = name[1];
    field[4] = "0123456789ABCDEF"[value >> 4];
    field[5] = "0123456789ABCDEF"[value & 15];
    put(field);
}

void set_up(const Layout& layout) {
    bios_set_equipment_byte(uint8_t((bios_equipment_byte() & ~0x30) | layout.equipment_video_bits));
    bios_select_scan_lines(layout.scan_lines_code);
    bios_set_video_mode(layout.mode);
    if (layout.font_8x8) bios_load_8x8_font();
    if (layout.mode <= 0x07) {
        bios_set_cursor_shape(shape_start, shape_end);
        bios_select_page(text_page);
    }
}

uint32_t hundredths_now() {
    const DosTime t = dos_time_of_day();
    return ((uint32_t(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

// A fade-out's length in hundredths, from 30 to 33 clock steps.
bool check_fade_length() {
    detail::screen_record() = detail::ScreenRecord{};
    record_screen();
    open_screen();
    const uint32_t start = hundredths_now();
    fade_out();
    const uint32_t length = (hundredths_now() + 8640000 - start) % 8640000; // midnight too
    restore_screen();
    put("fade-out hundredths=");
    char digits[] = "0000";
    for (int i = 3, v = int(length); i >= 0; --i, v /= 10) digits[i] = char('0' + v % 10);
    put(digits);
    return length >= 30 * 549 / 100 && length <= 33 * 549 / 100;
}

// Checks the display against the layout; writes what it found.
bool check(const Layout& layout) {
    const VideoMode found = bios_video_mode();
    const uint8_t rows = uint8_t(bios_last_text_row() + 1);
    const CursorPlace cursor = bios_cursor(found.active_page);
    const uint8_t equipment = bios_equipment_byte() & 0x30;
    put_hex("mo", found.mode);
    put_hex("ro", rows);
    put_hex("co", found.columns);
    put_hex("pa", found.active_page);
    put_hex("cs", cursor.shape_start);
    put_hex("ce", cursor.shape_end);
    put_hex("eq", equipment);
    const bool text = layout.mode <= 0x07;
    return found.mode == layout.mode && rows == layout.rows && found.columns == layout.columns &&
           equipment == layout.equipment_video_bits &&
           (!text || (found.active_page == text_page && cursor.shape_start == shape_start &&
                      cursor.shape_end == shape_end));
}
} // namespace

extern "C" [[noreturn]] void __wrap__ZN5vorni12program_mainEv() {
    DosResult<FileHandle> file = dos_create("\\SCREEN.TXT", 0);
    if (!file.ok()) dos_end_process(100);
    report = file.value;
    note_console_state();
    uint8_t wrong = 0;
    for (const Layout& layout : layouts) {
        set_up(layout);
        detail::screen_record() = detail::ScreenRecord{};
        record_screen();
        open_screen();
        print_line(text("X"));
        restore_screen();
        const bool ok = check(layout);
        put(ok ? " ok\r\n" : " WRONG\r\n");
        wrong = uint8_t(wrong + (ok ? 0 : 1));
    }
    bios_set_video_mode(0x03);
    const bool fade_ok = check_fade_length();
    put(fade_ok ? " ok\r\n" : " WRONG\r\n");
    wrong = uint8_t(wrong + (fade_ok ? 0 : 1));
    (void)dos_close(report);
    dos_end_process(wrong);
}
