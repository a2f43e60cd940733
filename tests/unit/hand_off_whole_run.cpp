// The whole upgrade on the simulated PC, from start-up to the main program:
// the command lines in their order, what is left on disk, and the machine
// as the main program finds it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "tests/unit/install_support.h"

namespace vorni::test {
namespace {

struct MainProgramSaw {
    sim::ProgramStart start;
    uint8_t video_mode;
    bool ctrl_break_checking;
    std::vector<FarPointer> vectors; // 00h, 04h, 22h, 23h, 24h
    bool own_file_there;
    bool version_file_there;
};

// `saw` stays empty unless the main program was started, so a test must check it before reading
// through it.
struct WholeRun {
    sim::RunResult result;
    std::optional<MainProgramSaw> saw;
    std::vector<std::string> tails;
};

// The suite with its staged module, version file and own program file;
// the program runs in `cwd`, where "path.dat" lies.
WholeRun run_upgrade(const std::string& cwd) {
    sim::Machine machine;
    lay_out_suite(machine);
    sim::FileSystem& fs = machine.fs();
    fs.write_file("C:\\SUITE\\_TMP\\MORVAK02.EXE", "module program");
    fs.write_file("C:\\SUITE\\_TMP\\MORVAK02.OBJ", "module object");
    fs.write_file("C:\\SUITE\\_TMP\\VORNIVRS.TMP", "\"4.01\"\r\n");
    fs.write_file("C:\\SUITE\\_DAT\\STELMIDA.DAT", "\"ekdosi\",\"4.00\",\"version\"\r\n");
    fs.write_file("C:\\SUITE\\TOVRIKAN.EXE", "MZ main program");
    fs.write_file(cwd + "\\PATH.DAT", "C:\\SUITE\\\r\n");
    fs.write_file(cwd + "\\VORNI040.EXE", "upgrade program");
    // Dropping the two characters of "C:" leaves the rooted form the call takes, "C:\\SUITE"
    // giving "\\SUITE"; `cwd` must therefore begin with drive C.
    machine.set_current_directory('C', cwd.substr(2));
    machine.set_command_tail(" /fast");
    WholeRun run;
    // The handler holds `run` and `cwd` by reference, which is sound because it is called within
    // machine.run() below, while both still exist.
    machine.programs().add(
        "C:\\SUITE\\TOVRIKAN.EXE", [&](sim::Machine& m, const sim::ProgramStart& start) {
            run.saw = MainProgramSaw{
                start,
                m.vga().mode(),
                m.ctrl_break_checking(),
                {m.vector(0x00), m.vector(0x04), m.vector(0x22), m.vector(0x23), m.vector(0x24)},
                m.fs().exists(cwd + "\\VORNI040.EXE"),
                m.fs().exists("C:\\SUITE\\_TMP\\VORNIVRS.TMP")};
            // An exit code of 3 at the end shows that the main program's own code came through.
            return uint8_t(3);
        });
    run.result = machine.run();
    run.tails = interpreter_tails(machine);
    return run;
}

TEST(WholeRun, EndsInTheMainProgramWithTheMachineAsItWasFound) {
    WholeRun run = run_upgrade("C:\\SUITE");
    ASSERT_TRUE(run.saw) << run.result.console;
    EXPECT_EQ(run.result.exit_code, 3);
    EXPECT_EQ(run.tails, (std::vector<std::string>{
                             "/C copy C:\\SUITE\\_tmp\\morvak02.exe C:\\SUITE",
                             "/C copy C:\\SUITE\\_tmp\\morvak02.obj C:\\SUITE",
                             "/C del C:\\SUITE\\_tmp\\morvak02.exe",
                             "/C del C:\\SUITE\\_tmp\\morvak02.obj",
                             "/C del ???.zip", // no "diefth" record: the current directory
                             "/C del vorni*.*",
                         }));
    const MainProgramSaw& saw = *run.saw;
    EXPECT_EQ(saw.start.tail, " /fast");
    EXPECT_EQ(saw.start.name, "C:\\SUITE\\TOVRIKAN.EXE");
    EXPECT_EQ(saw.video_mode, 0x03);
    EXPECT_TRUE(saw.ctrl_break_checking);
    EXPECT_EQ(saw.vectors, (std::vector<FarPointer>{sim::Machine::default_vector(0x00),
                                                    sim::Machine::default_vector(0x04),
                                                    sim::Machine::default_vector(0x22),
                                                    sim::Machine::default_vector(0x23),
                                                    sim::Machine::default_vector(0x24)}));
    // The last delete names no directory, so it works in C:\SUITE: it takes VORNI040.EXE there and
    // leaves VORNIVRS.TMP in _TMP.
    EXPECT_FALSE(saw.own_file_there);
    EXPECT_TRUE(saw.version_file_there);
}

TEST(WholeRun, FromTheStagingDirectoryTheSelfRemovalTakesTheVersionFileToo) {
    WholeRun run = run_upgrade("C:\\SUITE\\_TMP");
    ASSERT_TRUE(run.saw) << run.result.console;
    EXPECT_EQ(run.result.exit_code, 3);
    EXPECT_EQ(run.tails.back(), "/C del vorni*.*");
    EXPECT_FALSE(run.saw->own_file_there);
    // Here the current directory is _TMP, where VORNIVRS.TMP also matches "vorni*.*".
    EXPECT_FALSE(run.saw->version_file_there);
}

} // namespace
} // namespace vorni::test
