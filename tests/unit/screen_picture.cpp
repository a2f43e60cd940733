// The simulated screen as a picture: the faded-in background, the start
// message in white on row 2, DOS's own output in grey, and the PNG file made
// of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/png_writer.h"
#include "screen/fade.h"
#include "screen/screen.h"
#include "tests/unit/screen_cells.h"

namespace vorni {
namespace {

constexpr sim::Rgb8 background{255, 150, 150};
constexpr sim::Rgb8 white{255, 255, 255};
constexpr sim::Rgb8 grey{170, 170, 170}; // colour 7, DAC (42, 42, 42)

uint32_t big_endian(const std::vector<unsigned char>& bytes, size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
           uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

TEST(ScreenPicture, ShowsTheStartMessageOnTheFadedBackground) {
    sim::Machine machine;
    test::run_screen_steps(machine, [] {
        open_screen();
        test::fade_in_to_start_message();
    });
    const sim::Picture picture = machine.vga().picture();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    bool message_drawn = false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const sim::Rgb8 p = picture.at(x, y);
            const bool in_message = y >= 16 && y <= 31 && x >= 8 && x <= 135;
            if (p == white) {
                ASSERT_TRUE(in_message) << x << "," << y;
                message_drawn = true;
            } else {
                ASSERT_EQ(p, background) << x << "," << y;
            }
        }
    EXPECT_TRUE(message_drawn);

    const std::optional<std::string> png = sim::png_bytes(picture);
    ASSERT_TRUE(png);
    const std::vector<unsigned char> bytes(png->begin(), png->end());
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8),
              (std::vector<unsigned char>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(big_endian(bytes, 16), 640u);
    EXPECT_EQ(big_endian(bytes, 20), 480u);
}

// The failure report and the key prompt go out through DOS, whose console
// driver hands each byte to the BIOS teletype with BX = 0007h (FreeDOS's
// INT 29h handler), and a VGA BIOS draws a teletype glyph of a graphics mode
// in the colour BL names (SeaBIOS's INT 10h AH=0Eh): grey, not the white of
// the program's own messages.
TEST(ScreenPicture, DosOwnOutputShowsInTheColourItsConsoleDriverAsksFor) {
    sim::Machine machine;
    machine.fs().make_directory("C:\\SUITE"); // no PATH.DAT: the run stops after the message
    machine.set_current_directory('C', "\\SUITE");
    machine.vga().keep_frames(true);
    ASSERT_EQ(machine.run().exit_code, 255);
    // The last picture of the graphics screen: taken before the mode goes
    // back, while the prompt waits.
    const std::vector<sim::Picture>& frames = machine.vga().frames();
    ASSERT_FALSE(frames.empty());
    const sim::Picture& picture = frames.back();
    ASSERT_EQ(picture.width, 640);
    unsigned grey_pixels = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const sim::Rgb8 p = picture.at(x, y);
            if (p == background) continue;
            const bool start_message_row = y >= 16 && y <= 31;
            ASSERT_EQ(p, start_message_row ? white : grey) << x << "," << y;
            grey_pixels += p == grey;
        }
    EXPECT_GT(grey_pixels, 0u) << "the report was not drawn";
}

} // namespace
} // namespace vorni
