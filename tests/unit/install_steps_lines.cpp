// The install and clean-up steps: every line byte for byte, the module
// destination rules, the limit per line, the plain-path check that keeps
// input from "path.dat" and the parameter file out of the shell, and the
// staged files that are not plain files, whose lines are left out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/text.h"
#include "install/install_steps.h"
#include "platform/files.h"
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

// A staged file: its directories made, then the file.
void stage(sim::Machine& machine, const std::string& name) {
    machine.fs().make_directory(name.substr(0, name.rfind('\\')));
    machine.fs().write_file(name, "staged\r\n");
}

// Runs `step` after read_locations with `base_path` as the first line of
// "path.dat" and the `staged` files in place, then ends the process with
// code 0.
template <class Step>
StepRun run_step(const std::string& base_path, Step step, const Lines& staged = {}) {
    sim::Machine machine;
    lay_out_suite(machine, base_path);
    for (const std::string& name : staged) stage(machine, name);
    sim::RunResult result = machine.run_function([&] {
        take_program_memory();
        step(read_locations());
        dos_end_process(0);
    });
    StepRun run{result.exit_code, result.console, {}};
    for (const std::string& tail : interpreter_tails(machine)) run.lines.push_back(tail.substr(3));
    return run;
}

// The release's module step.
void install_morvak02(const Locations& where) {
    install_module(where.base_path, where.tmp_dir, text("morvak02"));
}

const std::string illegal_function_call = "\r\nIllegal function call in line ";
const std::string bad_file_name = "\r\nBad file name in line ";

struct ModuleCase {
    const char* what;
    std::string base_path;
    Lines lines;
    std::string staged_directory; // where the module's two files lie
};

TEST(InstallModule, FourLinesBothCopiesFirstToTheBaseDirectoryWithoutItsLastCharacter) {
    const ModuleCase cases[] = {
        {"a base directory",
         "C:\\SUITE\\",
         {"copy C:\\SUITE\\_tmp\\morvak02.exe C:\\SUITE",
          "copy C:\\SUITE\\_tmp\\morvak02.obj C:\\SUITE", "del C:\\SUITE\\_tmp\\morvak02.exe",
          "del C:\\SUITE\\_tmp\\morvak02.obj"},
         "C:\\SUITE\\_TMP\\"},
        {"a drive's root: the drive alone",
         "C:\\",
         {"copy C:\\_tmp\\morvak02.exe C:", "copy C:\\_tmp\\morvak02.obj C:",
          "del C:\\_tmp\\morvak02.exe", "del C:\\_tmp\\morvak02.obj"},
         "C:\\_TMP\\"},
        {"one character: an empty destination after the blank",
         "X",
         {"copy X_tmp\\morvak02.exe ", "copy X_tmp\\morvak02.obj ", "del X_tmp\\morvak02.exe",
          "del X_tmp\\morvak02.obj"},
         "C:\\SUITE\\X_TMP\\"},
    };
    for (const ModuleCase& c : cases) {
        StepRun run =
            run_step(c.base_path, install_morvak02,
                     {c.staged_directory + "MORVAK02.EXE", c.staged_directory + "MORVAK02.OBJ"});
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run.exit_code, 0) << run.console;
        EXPECT_EQ(run.lines, c.lines);
    }
}

TEST(InstallModule, AnEmptyBasePathIsAnIllegalFunctionCallBeforeAnyCommand) {
    StepRun run = run_step("", install_morvak02);
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(run.console.rfind(illegal_function_call, 0), 0u) << run.console;
    EXPECT_TRUE(run.lines.empty());
}

// Lines 1 and 2 are 2 x 50 + 22 = 122 characters for a 50-character base
// path; one more character makes them 124 and ends the run at line 1, staged
// files or not.
TEST(InstallModule, ALongBasePathRunsUpTo123CharactersPerLine) {
    const std::string base_50 = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\F\\";
    ASSERT_EQ(base_50.size(), 50u);
    StepRun fits = run_step(base_50, install_morvak02,
                            {base_50 + "_TMP\\MORVAK02.EXE", base_50 + "_TMP\\MORVAK02.OBJ"});
    ASSERT_EQ(fits.lines.size(), 4u);
    EXPECT_EQ(fits.lines[0].size(), 122u);
    const std::string base_51 = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FF\\";
    StepRun over = run_step(base_51, install_morvak02);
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
        StepRun run = run_step(base_path, install_morvak02);
        SCOPED_TRACE(base_path);
        EXPECT_EQ(run.exit_code, 255);
        EXPECT_EQ(run.console.rfind(bad_file_name, 0), 0u) << run.console;
        EXPECT_TRUE(run.lines.empty());
    }
    StepRun purge = run_step("C:\\SUITE\\", [](const Locations&) {
        remove_own_files();
        purge_archives(text("C:\\DOWN\\ & del *.*"));
    });
    EXPECT_EQ(purge.exit_code, 255);
    EXPECT_EQ(purge.console.rfind("File not found\r\n" + bad_file_name, 0), 0u) << purge.console;
    EXPECT_EQ(purge.lines, Lines{"del vorni*.*"});
}

TEST(CleanUp, ThePurgeJoinsTheArchiveDirectoryAsStoredAndTheSelfRemovalIsFixed) {
    StepRun run = run_step("C:\\SUITE\\", [](const Locations&) {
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
        StepRun run = run_step(
            "C:\\SUITE\\", [&](const Locations& where) { route_staged_file(where, text(c.file)); },
            {"C:\\SUITE\\_TMP\\" + std::string(c.file)});
        SCOPED_TRACE(c.file);
        EXPECT_EQ(run.exit_code, 0) << run.console;
        EXPECT_EQ(run.lines, c.lines);
    }
}

// A staged file that DOS does not find as a plain file never reaches a copy
// or delete line: FreeCOM's COPY of a missing source deleted the installed
// target, and a DEL of a directory asks the user and deletes its contents.
// Each line left out shows "File not found - " and the staged name.
struct StagedCase {
    const char* what;
    std::function<void(sim::Machine&)> arrange; // besides the staged object file
    Lines lines;
};

TEST(StagedFiles, AFileThatIsNotPlainKeepsItsLinesOut) {
    const std::string program = "C:\\SUITE\\_TMP\\MORVAK02.EXE";
    const Lines object_lines = {"copy C:\\SUITE\\_tmp\\morvak02.obj C:\\SUITE",
                                "del C:\\SUITE\\_tmp\\morvak02.obj"};
    const StagedCase cases[] = {
        {"missing", [](sim::Machine&) {}, object_lines},
        {"a directory", [&](sim::Machine& m) { m.fs().make_directory(program); }, object_lines},
        {"hidden", [&](sim::Machine& m) { m.fs().write_file(program, "x", attribute_hidden); },
         object_lines},
        {"read-only: a plain file",
         [&](sim::Machine& m) { m.fs().write_file(program, "x", attribute_read_only); },
         {"copy C:\\SUITE\\_tmp\\morvak02.exe C:\\SUITE", object_lines[0],
          "del C:\\SUITE\\_tmp\\morvak02.exe", object_lines[1]}},
    };
    const std::string note = "File not found - C:\\SUITE\\_tmp\\morvak02.exe\r\n";
    for (const StagedCase& c : cases) {
        sim::Machine machine;
        lay_out_suite(machine);
        stage(machine, "C:\\SUITE\\_TMP\\MORVAK02.OBJ");
        c.arrange(machine);
        const sim::RunResult result = machine.run_function([] {
            take_program_memory();
            install_morvak02(read_locations());
            dos_end_process(0);
        });
        Lines lines;
        for (const std::string& tail : interpreter_tails(machine)) lines.push_back(tail.substr(3));
        SCOPED_TRACE(c.what);
        EXPECT_EQ(result.exit_code, 0) << result.console;
        EXPECT_EQ(lines, c.lines);
        const size_t notes = c.lines.size() == 4 ? 0 : 2;
        size_t found = 0;
        for (size_t at = result.console.find(note); at != std::string::npos;
             at = result.console.find(note, at + 1))
            ++found;
        EXPECT_EQ(found, notes) << result.console;
    }
}

// A device's name in any directory and with any extension is found as the
// device: its lines are left out too.
TEST(StagedFiles, ADeviceNameKeepsItsLinesOut) {
    StepRun run = run_step(
        "C:\\SUITE\\", [](const Locations& where) { route_staged_file(where, text("prn.txt")); });
    EXPECT_EQ(run.exit_code, 0) << run.console;
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.console, "File not found - C:\\SUITE\\_tmp\\prn.txt\r\n"
                           "File not found - C:\\SUITE\\_tmp\\prn.txt\r\n");
}

} // namespace
} // namespace vorni::test
