// Where printed lines land on the 80x30 grid: the empty line, the wrap at
// column 80, the line end that scrolls rows 1-29 only, and the print
// position taken back from the system cursor after a command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.h"
#include "tests/unit/screen_cells.h"

namespace vorni {
namespace {

struct Step {
    enum Kind { print, command_leaves_cursor_at, command_writes_at } kind;
    int a = 0; // print: length; otherwise row
    int b = 0; // column
};

// Rows first_row to last_row, columns first to last.
struct Span {
    int first_row, last_row, first, last;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Span> inked;   // every inked cell of the screen
    int next_row, next_column; // the print position afterwards
};

Step print(int length) {
    return {Step::print, length, 0};
}
Step cursor_at(int row, int column) {
    return {Step::command_leaves_cursor_at, row, column};
}
Step output_at(int row, int column) {
    return {Step::command_writes_at, row, column};
}

std::vector<Step> lines(int count, int length) {
    return std::vector<Step>(size_t(count), print(length));
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Case cases[] = {
    {"empty text leaves row 1 empty", {print(0), print(17)}, {{2, 2, 1, 17}}, 3, 1},
    {"a full row ends the line once", {print(80), print(1)}, {{1, 1, 1, 80}, {2, 2, 1, 1}}, 3, 1},
    {"wrap at column 80", {print(85)}, {{1, 1, 1, 80}, {2, 2, 1, 5}}, 3, 1},
    {"text that fits the rest of the row stays on it",
     {cursor_at(3, 75), print(6)},
     {{3, 3, 75, 80}},
     4,
     1},
    {"text longer than the rest of the row starts a new one",
     {cursor_at(3, 75), print(7)},
     {{4, 4, 1, 7}},
     5,
     1},
    {"line end on row 29 scrolls rows 1-29", lines(29, 3), {{1, 28, 1, 3}}, 29, 1},
    {"row 30 is never scrolled",
     std::vector{output_at(30, 1)} + lines(31, 2),
     {{1, 28, 1, 2}, {30, 30, 1, 1}},
     29,
     1},
    {"cursor on row 30 after a command: scroll, then row 29",
     lines(2, 4) + std::vector{cursor_at(30, 10), print(3)},
     {{28, 28, 1, 3}},
     29,
     1},
    {"cursor elsewhere after a command is taken as it is",
     {cursor_at(5, 3), print(2)},
     {{5, 5, 3, 4}},
     6,
     1},
};

class PrintPosition : public testing::TestWithParam<Case> {};

TEST_P(PrintPosition, LinesLandWhereTheRulesPutThem) {
    const Case& c = GetParam();
    sim::Machine machine;
    sim::Vga& vga = machine.vga();
    test::run_screen_steps(machine, [&] {
        open_screen();
        for (const Step& step : c.steps) {
            if (step.kind == Step::print) {
                print_line(text(std::string(size_t(step.a), 'X').c_str()));
                continue;
            }
            release_screen();
            if (step.kind == Step::command_writes_at) {
                vga.set_cursor(0, uint8_t(step.a - 1), uint8_t(step.b - 1));
                vga.write_character('#', 15, 0, 1);
                release_screen(); // the command ends where it began
            } else {
                vga.set_cursor(0, uint8_t(step.a - 1), uint8_t(step.b - 1));
            }
            reclaim_screen();
        }
        release_screen();
    });
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 80; ++column) {
            bool expected = false;
            for (const Span& s : c.inked)
                expected |= row >= s.first_row && row <= s.last_row && column >= s.first &&
                            column <= s.last;
            ASSERT_EQ(test::cell_inked(vga, row, column), expected)
                << "row " << row << " column " << column;
        }
    EXPECT_EQ(vga.cursor(0).row + 1, c.next_row);
    EXPECT_EQ(vga.cursor(0).column + 1, c.next_column);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintPosition, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
} // namespace vorni
