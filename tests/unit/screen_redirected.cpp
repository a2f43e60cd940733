// With standard output redirected to a file, printed lines go there as text
// lines ending in CR LF and nothing is drawn; the screen still switches to
// graphics and fades.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "screen/screen.h"
#include "tests/unit/screen_cells.h"
#include "upgrade/release.h"

namespace vorni {
namespace {

namespace fs = std::filesystem;

class RedirectedOutput : public testing::Test {
  protected:
    void SetUp() override {
        drive = fs::temp_directory_path() / ("vorni-redirected-" + std::to_string(::getpid()));
        fs::remove_all(drive);
        fs::create_directories(drive);
        machine.mount('C', drive);
        machine.set_current_drive('C');
        machine.redirect_stdout("OUT.TXT");
    }
    void TearDown() override { fs::remove_all(drive); }

    std::string output() { return machine.fs().read_file("C:\\OUT.TXT").value_or(""); }

    fs::path drive;
    sim::Machine machine;
};

TEST_F(RedirectedOutput, LinesGoToTheFileAndNothingIsDrawn) {
    test::run_screen_steps(machine, [] {
        open_screen();
        print_line(Text());
        print_line(text(release::start_message));
        print_line(text(std::string(90, 'Y').c_str()));
    });
    EXPECT_EQ(output(), "\r\n" + std::string(release::start_message) + "\r\n" +
                            std::string(90, 'Y') + "\r\n");
    EXPECT_EQ(machine.vga().mode(), 0x12);
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_FALSE(test::cell_inked(machine.vga(), row, column));
}

// The whole program without "path.dat": the screen switches and fades in,
// the empty line and the start message precede the failure report in the
// file, and the start-up mode is back at the end.
TEST_F(RedirectedOutput, TheRunStillSwitchesAndFades) {
    const sim::RunResult result = machine.run();
    EXPECT_EQ(result.exit_code, 255);
    const std::string text = output();
    EXPECT_EQ(
        text.rfind("\r\n" + std::string(release::start_message) + "\r\n\r\nFile not found", 0), 0u)
        << text;
    EXPECT_EQ(machine.vga().port_writes().size(), 32u * 4u);
    EXPECT_EQ(machine.vga().mode(), 0x03);
}

} // namespace
} // namespace vorni
