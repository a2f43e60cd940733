#include "platform/video.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace vorni {

using namespace detail;

namespace {
constexpr uint8_t rows_without_answer = 25;
} // namespace

void record_screen() {
    StartupScreen& s = screen_record().startup;
    const VideoMode found = bios_video_mode();
    s.mode = found.mode;
    s.kind = kind_of_mode(found.mode);
    s.columns = found.columns;
    const uint8_t last_row = bios_last_text_row();
    s.rows = last_row == 0 ? rows_without_answer : uint8_t(last_row + 1);
    s.page = found.active_page;
    const CursorPlace cursor = bios_cursor(found.active_page);
    s.cursor_start = cursor.shape_start;
    s.cursor_end = cursor.shape_end;
    screen_record().current = ScreenState{s.kind, s.mode, s.columns, s.rows, 1, 1};
}

} // namespace vorni
