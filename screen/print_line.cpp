#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/video.h"
#include "runtime/action_check.h"
#include "runtime/console_state.h"
#include "runtime/printer_echo.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace vorni {

using namespace detail;

namespace {
// Redirected output gets the line as text. Its write errors are not
// reported, a critical error among them (a printer that is not ready, a disk
// write-protected meanwhile): the write is only abandoned.
void write_text_line(Text text) {
    const bool abandoned_before = critical_errors_abandoned();
    set_critical_errors_abandoned(true);
    if (!text.empty()) (void)dos_write(standard_output, text.data(), text.size());
    (void)dos_write(standard_output, "\r\n", 2);
    set_critical_errors_abandoned(abandoned_before);
}

// A call of its own: the line ends in three places.
[[gnu::noinline]] void end_echoed_line() {
    end_line();
    echo_line_end_to_printer();
}

void draw_line(Text text) {
    ScreenState& s = screen_record().current;
    // The character write draws at the system cursor, which must stand at
    // the print position (a screen found in mode 12h has it anywhere).
    place_cursor();
    if (text.size() > grid_columns + 1 - s.column && s.column != 1) end_echoed_line();
    for (uint16_t i = 0; i < text.size(); ++i) {
        if (s.column > grid_columns) end_echoed_line();
        bios_write_character(text[i], text_colour, 0, 1);
        echo_to_printer(text.data() + i, 1);
        ++s.column;
        place_cursor();
    }
    end_echoed_line();
}
} // namespace

void print_line(Text text, CodePlace where) {
    act(
        [&] {
            if (standard_output_is_console())
                draw_line(text);
            else
                write_text_line(text);
        },
        where);
}

void release_screen() {
    place_cursor();
}

void reclaim_screen() {
    ScreenState& s = screen_record().current;
    const CursorPlace cursor = bios_cursor(0);
    s.row = uint8_t(cursor.row + 1);
    s.column = uint8_t(cursor.column + 1);
    if (s.row == grid_rows) end_line();
}

} // namespace vorni
