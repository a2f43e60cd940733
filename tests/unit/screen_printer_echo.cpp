// Printer echo of printed lines: each character drawn and each line end,
// the wrap's line end too, goes to LPT1; a line written to a redirected
// standard output is not drawn and not echoed.
#include <gtest/gtest.h>

#include <string>

#include "runtime/key_requests.h"
#include "screen/screen.h"
#include "tests/unit/screen_cells.h"

namespace vorni {
namespace {

TEST(PrinterEcho, EchoesWhatPrintLineDrawsWithItsLineEnds) {
    sim::Machine machine;
    test::run_screen_steps(machine, [] {
        open_screen();
        print_line(text("before"));
        raise_key_requests(uint8_t(KeyRequest::printer_echo_toggle)); // taken at the next line's check
        print_line(Text());
        print_line(text(std::string(82, 'Q').c_str()));
    });
    EXPECT_EQ(machine.printer().printed(), "\r\n" + std::string(80, 'Q') + "\r\nQQ\r\n");
}

TEST(PrinterEcho, NothingGoesToThePrinterWhenOutputIsRedirected) {
    sim::Machine machine;
    const auto drive = std::filesystem::temp_directory_path() / "vorni-echo-redirected";
    std::filesystem::create_directories(drive);
    machine.mount('C', drive);
    machine.set_current_drive('C');
    machine.redirect_stdout("OUT.TXT");
    const sim::RunResult result = test::run_screen_steps(machine, [] {
        open_screen();
        raise_key_requests(uint8_t(KeyRequest::printer_echo_toggle));
        print_line(text("AB"));
    });
    std::filesystem::remove_all(drive);
    ASSERT_EQ(result.exit_code, -1) << "the steps ended the run:" << result.console;
    EXPECT_EQ(machine.fs().read_file("C:\\OUT.TXT"), "AB\r\n");
    EXPECT_EQ(machine.printer().printed(), "");
}

} // namespace
} // namespace vorni
