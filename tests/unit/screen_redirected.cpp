// With standard output redirected to a file, printed lines go there as text
// lines ending in CR LF and nothing is drawn; the screen still switches to
// graphics and fades.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "screen/screen.h"
#include "tests/unit/screen_cells.h"
#include "upgrade/release.h"

namespace vorni {
namespace {

namespace fs = std::filesystem;

// Drive C, an empty host directory, with standard output redirected to
// C:\OUT.TXT.
class RedirectedOutput : public testing::Test {
  protected:
    void SetUp() override {
        drive = fs::temp_directory_path() / ("vorni-redirected-" + std::to_string(::getpid()));
        fs::remove_all(drive);
        fs::create_directories(drive);
        machine.emplace();
        machine->mount('C', drive);
        machine->set_current_drive('C');
        machine->redirect_stdout("OUT.TXT");
    }
    void TearDown() override {
        machine.reset();
        fs::remove_all(drive);
    }

    std::string output() { return machine->fs().read_file("C:\\OUT.TXT").value_or(""); }

    fs::path drive;
    std::optional<sim::Machine> machine;
};

TEST_F(RedirectedOutput, LinesGoToTheFileAndNothingIsDrawn) {
    test::run_screen_steps(*machine, [] {
        open_screen();
        print_line(Text());
        print_line(text(release::start_message));
        print_line(text(std::string(90, 'Y').c_str()));
    });
    EXPECT_EQ(output(), "\r\n" + std::string(release::start_message) + "\r\n" +
                            std::string(90, 'Y') + "\r\n");
    EXPECT_EQ(machine->vga().mode(), 0x12);
    for (int row = 1; row <= 30; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_FALSE(test::cell_inked(machine->vga(), row, column));
}

// The whole program without "path.dat": the screen switches and fades in,
// the empty line and the start message precede the failure report in the
// file, and the start-up mode is back at the end.
TEST_F(RedirectedOutput, TheRunStillSwitchesAndFades) {
    const sim::RunResult result = machine->run();
    EXPECT_EQ(result.exit_code, 255);
    const std::string text = output();
    EXPECT_EQ(
        text.rfind("\r\n" + std::string(release::start_message) + "\r\n\r\nFile not found", 0), 0u)
        << text;
    EXPECT_EQ(machine->vga().port_writes().size(), 32u * 4u);
    EXPECT_EQ(machine->vga().mode(), 0x03);
}

// A critical error on the file of redirected output: a write of a printed
// line only loses its bytes, as any write error there; the same error on
// another call still ends the run. The run has no "path.dat": its writes
// are the empty line's CR LF, the start message, its CR LF, then the report.
TEST_F(RedirectedOutput, ACriticalErrorOnAPrintedLineIsIgnored) {
    using sim::ServiceId;
    const std::string start_message(release::start_message);
    struct Case {
        ServiceId service;
        unsigned nth_call;
        CriticalError critical;
        std::string output_before_report;
        const char* report;
    };
    const Case cases[] = {
        {ServiceId::write, 2, {critical_write_protect, false}, "\r\n\r\n", "File not found"},
        {ServiceId::write, 1, {critical_not_ready, true}, start_message + "\r\n", "File not found"},
        {ServiceId::write,
         3,
         {critical_write_fault, true},
         "\r\n" + start_message,
         "File not found"},
        {ServiceId::write, 2, {critical_general_failure, false}, "\r\n\r\n", "File not found"},
        {ServiceId::open,
         1,
         {critical_not_ready, false},
         "\r\n" + start_message + "\r\n",
         "Disk not ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::service_name(c.service)) + " " + std::to_string(c.nth_call) +
                     " code " + std::to_string(c.critical.code));
        TearDown();
        SetUp();
        const sim::FaultId fault = machine->faults().add(sim::Fault{
            c.service, c.nth_call, sim::FaultRepeat::once, DosError::none, {}, c.critical});
        EXPECT_EQ(machine->run().exit_code, 255);
        EXPECT_EQ(machine->faults().hits(fault), 1u);
        const std::string report = c.output_before_report + "\r\n" + c.report + " in line ";
        EXPECT_EQ(output().rfind(report, 0), 0u) << output();
    }
}

} // namespace
} // namespace vorni
