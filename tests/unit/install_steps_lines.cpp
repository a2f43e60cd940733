// The install and clean-up steps: every line byte for byte, the module
// destination rules, the limit per line, and the plain-path check that
// keeps input from "path.dat" and the parameter file out of the shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "install/install_steps.h"
#include "platform/sim/machine.h"
#include "tests/unit/install_support.h"
#include "upgrade/locations.h"

namespace vorni::test {
namespace {

using Lines = std::vector<std::string>;

struct StepRun {
    int exit_code;
    std::string console;
    Lines lines; // as the interpreter got them, without "/C "
};

// Runs `step` after read_locations with `base_path` as the first line of
// "path.dat", then ends the process with code 0.
template <class Step>
StepRun run_step(const std::string& base_path, Step step) {
    sim::Machine machine;
    lay_out_suite(machine, base_path);
    sim::RunResult result = machine.run_function([&] {
        take_program_memory();
        read_locations();
        step();
        dos_end_process(0);
    });
    StepRun run{result.exit_code, result.console, {}};
    for (const std::string& tail : interpreter_tails(machine)) run.lines.push_back(tail.substr(3));
    return run;
}

const std::string illegal_function_call = "\r\nIllegal function call in line ";
const std::string bad_file_name = "\r\nBad file name in line ";

struct ModuleCase {
    const char* what;
    std::string base_path;
    Lines lines;
};

TEST(InstallModule, FourLinesBothCopiesFirstToTheBaseDirectoryWithoutItsLastCharacter) {
    const ModuleCase cases[] = {
        {"a base directory",
         "C:\\SUITE\\",
         {"copy C:\\SUITE\\_tmp\\morvak02.exe C:\\SUITE",
          "copy C:\\SUITE\\_tmp\\morvak02.obj C:\\SUITE", "del C:\\SUITE\\_tmp\\morvak02.exe",
          "del C:\\SUITE\\_tmp\\morvak02.obj"}},
        {"a drive's root: the drive alone",
         "C:\\",
         {"copy C:\\_tmp\\morvak02.exe C:", "copy C:\\_tmp\\morvak02.obj C:",
          "del C:\\_tmp\\morvak02.exe", "del C:\\_tmp\\morvak02.obj"}},
        {"one character: an empty destination after the blank",
         "X",
         {"copy X_tmp\\morvak02.exe ", "copy X_tmp\\morvak02.obj ", "del X_tmp\\morvak02.exe",
          "del X_tmp\\morvak02.obj"}},
    };
    for (const ModuleCase& c : cases) {
        // The staged files are not there: the interpreter says so and the
        // lines go on all the same.
        StepRun run = run_step(c.base_path, [] { install_module(text("morvak02")); });
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run.exit_code, 0) << run.console;
        EXPECT_EQ(run.lines, c.lines);
    }
}

TEST(InstallModule, AnEmptyBasePathIsAnIllegalFunctionCallBeforeAnyCommand) {
    StepRun run = run_step("", [] { install_module(text("morvak02")); });
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.console.rfind(illegal_function_call, 0), 0u) << run.console;
    EXPECT_TRUE(run.lines.empty());
}

// Lines 1 and 2 are 2 x 50 + 22 = 122 characters for a 50-character base
// path; one more character makes them 124 and ends the run at line 1.
TEST(InstallModule, ALongBasePathRunsUpTo123CharactersPerLine) {
    const std::string base_50 = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\F\\";
    ASSERT_EQ(base_50.size(), 50u);
    StepRun fits = run_step(base_50, [] { install_module(text("morvak02")); });
    ASSERT_EQ(fits.lines.size(), 4u);
    EXPECT_EQ(fits.lines[0].size(), 122u);
    const std::string base_51 = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FF\\";
    StepRun over = run_step(base_51, [] { install_module(text("morvak02")); });
    EXPECT_EQ(over.exit_code, 255);
    EXPECT_EQ(over.console.rfind(illegal_function_call, 0), 0u) << over.console;
    EXPECT_TRUE(over.lines.empty());
}

// The safe form: a base path or archive directory that is not plain path
// text ends the run with "Bad file name" before its line runs.
TEST(PlainPath, APartThatIsNotPlainPathTextEndsTheRunBeforeItsLine) {
    // The comma case is quoted in "path.dat", so that it stays in the field.
    const char* unsafe[] = {
        "C:\\SU ITE\\", "C:\\SUITE\\>X", "C:\\SUITE\\|X", "C:\\S*\\",      "C:\\S?\\",
        "C:\\A+B\\",    "\"C:\\A,B\\\"", "C:\\A;B\\",     "C:\\A=B\\",     "C:\\A[B\\",
        "C:\\A]B\\",    "C:\\A<B\\",     "C:\\A\"B\\",    "C:\\A\tB\\",    "CC:\\SUITE\\",
        "C:\\A:\\",     "C:\\%WHERE%\\", "C:/SUITE/",     "C:\\SUITE/X\\",
    };
    for (const char* base_path : unsafe) {
        StepRun run = run_step(base_path, [] { install_module(text("morvak02")); });
        SCOPED_TRACE(base_path);
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(run.console.rfind(bad_file_name, 0), 0u) << run.console;
        EXPECT_TRUE(run.lines.empty());
    }
    StepRun purge = run_step("C:\\SUITE\\", [] {
        remove_own_files();
        purge_archives(text("C:\\DOWN\\ & del *.*"));
    });
    EXPECT_EQ(purge.exit_code, 255);
    EXPECT_EQ(purge.console.rfind("File not found\r\n" + bad_file_name, 0), 0u) << purge.console;
    EXPECT_EQ(purge.lines, Lines{"del vorni*.*"});
}

TEST(CleanUp, ThePurgeJoinsTheArchiveDirectoryAsStoredAndTheSelfRemovalIsFixed) {
    StepRun run = run_step("C:\\SUITE\\", [] {
        purge_archives(text("C:\\DOWN\\"));
        purge_archives(text(""));
        purge_archives(text("C:\\DOWN"));
        remove_own_files();
    });
    EXPECT_EQ(run.exit_code, 0) << run.console;
    EXPECT_EQ(run.lines, (Lines{"del C:\\DOWN\\???.zip", "del ???.zip", "del C:\\DOWN???.zip",
                                "del vorni*.*"}));
}

struct RouteCase {
    const char* file;
    Lines lines;
};

TEST(RouteStagedFile, TheLastThreeCharactersChooseTheTargetThenTheFileIsDeleted) {
    const RouteCase cases[] = {
        {"notes.txt",
         {"copy C:\\SUITE\\_tmp\\notes.txt C:\\SUITE\\_txt", "del C:\\SUITE\\_tmp\\notes.txt"}},
        {"a.dat", {"copy C:\\SUITE\\_tmp\\a.dat C:\\SUITE\\_dat", "del C:\\SUITE\\_tmp\\a.dat"}},
        {"p.bmp", {"copy C:\\SUITE\\_tmp\\p.bmp C:\\SUITE\\_dwg", "del C:\\SUITE\\_tmp\\p.bmp"}},
        {"xjpg", {"copy C:\\SUITE\\_tmp\\xjpg C:\\SUITE\\_man", "del C:\\SUITE\\_tmp\\xjpg"}},
        {"go.bat", {"copy C:\\SUITE\\_tmp\\go.bat C:\\SUITE\\_bat", "del C:\\SUITE\\_tmp\\go.bat"}},
        {"P.JPG", {"del C:\\SUITE\\_tmp\\P.JPG"}},
        {"a.zip", {"del C:\\SUITE\\_tmp\\a.zip"}},
        {"tx", {"del C:\\SUITE\\_tmp\\tx"}},
    };
    for (const RouteCase& c : cases) {
        StepRun run = run_step("C:\\SUITE\\", [&] { route_staged_file(text(c.file)); });
        SCOPED_TRACE(c.file);
        EXPECT_EQ(run.exit_code, 0) << run.console;
        EXPECT_EQ(run.lines, c.lines);
    }
}

} // namespace
} // namespace vorni::test
