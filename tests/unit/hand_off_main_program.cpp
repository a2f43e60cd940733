// The hand-off: the checks reported through the failure stop, the main
// program started in the upgrade program's place with its command tail,
// environment and control blocks, and the late failures that end the
// process with a bare code or the loader's message.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text.h"
#include "install/hand_off.h"
#include "platform/sim/machine.h"
#include "runtime/handlers.h"
#include "tests/unit/install_support.h"

namespace vorni::test {
namespace {

// An MZ header of 28 bytes (one 512-byte page of which 16 bytes are used,
// a 2-paragraph header, `min_extra` paragraphs more), then the image.
std::string exe_file(uint16_t min_extra = 0x10) {
    std::string file = "MZ";
    for (uint16_t word : {uint16_t(0x10), uint16_t(1), uint16_t(0), uint16_t(2), min_extra,
                          uint16_t(0xFFFF), uint16_t(0), uint16_t(0x100), uint16_t(0), uint16_t(0),
                          uint16_t(0), uint16_t(0x1C), uint16_t(0)}) {
        file += char(word & 0xFF);
        file += char(word >> 8);
    }
    return file + std::string(4, '\0') + "image";
}

struct HandOffRun {
    sim::RunResult result;
    std::optional<sim::ProgramStart> started;
    bool faults_fired = false; // every fault the case added did fail a call
};

// Hands off to `path` with the program's handlers in; `registered` is the
// name under which a main program ending with exit code 9 is known.
HandOffRun hand_off_to(const std::string& path, const std::string& registered,
                       const std::function<void(sim::Machine&)>& prepare = {}) {
    sim::Machine machine;
    lay_out_suite(machine);
    HandOffRun run;
    machine.programs().add(registered, [&](sim::Machine&, const sim::ProgramStart& start) {
        run.started = start;
        return uint8_t(9);
    });
    if (prepare) prepare(machine);
    run.result = machine.run_function([&] {
        take_program_memory();
        hand_off(text(path.c_str()));
    });
    run.faults_fired = machine.faults().all_fired();
    return run;
}

struct CheckCase {
    const char* what;
    std::string path;
    std::string file; // made when not empty
    std::optional<DosError> open_fault;
    std::string message;
};

TEST(HandOff, TheProgramFileIsCheckedWhileTheUpgradeProgramIsWhole) {
    // 13 directories of 8 characters: 120 characters before the last part.
    std::string deep = "C:\\";
    for (int i = 0; i < 13; ++i) deep += std::string(8, char('A' + i)) + "\\";
    const std::string name_124 = deep + "NNNN";
    const CheckCase cases[] = {
        {"missing", "C:\\SUITE\\TOVRIKAN.EXE", "", std::nullopt, "File not found"},
        {"its directory missing", "C:\\NODIR\\TOVRIKAN.EXE", "", std::nullopt, "File not found"},
        {"an unknown drive", "Q:\\SUITE\\TOVRIKAN.EXE", "", std::nullopt, "Device unavailable"},
        {"a wildcard", "C:\\SUITE\\TOVRI*.EXE", "", std::nullopt, "Bad file name"},
        {"another extension", "C:\\SUITE\\TOVRIKAN.BAT", "C:\\SUITE\\TOVRIKAN.BAT", std::nullopt,
         "Bad file mode"},
        {"access denied", "C:\\SUITE\\TOVRIKAN.EXE", "C:\\SUITE\\TOVRIKAN.EXE",
         DosError::access_denied, "Path/File access error"},
        {"no free handle", "C:\\SUITE\\TOVRIKAN.EXE", "C:\\SUITE\\TOVRIKAN.EXE",
         DosError::too_many_open_files, "Too many files"},
        {"129 characters with .EXE", name_124 + "N", "", std::nullopt, "Bad file name"},
        {"128 characters with .EXE", name_124, "", std::nullopt, "File not found"},
    };
    for (const CheckCase& c : cases) {
        HandOffRun run = hand_off_to(c.path, "C:\\SUITE\\TOVRIKAN.EXE", [&](sim::Machine& m) {
            if (!c.file.empty()) m.fs().write_file(c.file, exe_file());
            if (c.open_fault)
                m.faults().add(
                    sim::Fault{sim::ServiceId::open, 1, sim::FaultRepeat::once, *c.open_fault});
        });
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run.result.exit_code, 255);
        EXPECT_EQ(run.result.console.rfind("\r\n" + c.message + " in line ", 0), 0u)
            << run.result.console;
        EXPECT_FALSE(run.started);
    }
}

TEST(HandOff, TheMainProgramGetsTheTailEnvironmentAndItsCodeEndsTheProcess) {
    HandOffRun run =
        hand_off_to("C:\\SUITE\\tovrikan.exe", "C:\\SUITE\\TOVRIKAN.EXE", [](sim::Machine& m) {
            m.fs().write_file("C:\\SUITE\\TOVRIKAN.EXE", exe_file());
            m.set_command_tail(" alpha beta.txt /x");
            m.set_environment({"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM", "SUITE=1"});
        });
    ASSERT_TRUE(run.started) << run.result.console;
    EXPECT_EQ(run.result.exit_code, 9);
    EXPECT_EQ(run.result.console, "");
    const sim::ProgramStart& start = *run.started;
    EXPECT_EQ(start.name, "C:\\SUITE\\TOVRIKAN.EXE");
    EXPECT_TRUE(start.in_place);
    EXPECT_FALSE(start.memory_image);
    EXPECT_EQ(start.tail, " alpha beta.txt /x");
    EXPECT_EQ(start.environment,
              (std::vector<std::string>{"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM", "SUITE=1"}));
}

struct BlocksCase {
    const char* tail;
    std::array<uint8_t, 16> first;
    std::array<uint8_t, 16> second;
    uint16_t entry_ax;
};

// What the parser recorded on FreeDOS gives (tests/dos/file_outcomes.txt):
// each word parsed on its own, a drive that does not exist leaving its block
// as the 32 zero bytes were, and AX judged from the drive bytes.
TEST(HandOff, TheControlBlocksAndAxComeFromTheFirstTwoWordsOfTheTail) {
    const std::array<uint8_t, 16> blank = block(0, "           ");
    const BlocksCase cases[] = {
        {"", blank, blank, 0},
        {" C:FOO", block(3, "FOO        "), blank, 0},
        {" C:", block(3, "           "), blank, 0},
        {" X.TXT", block(0, "X       TXT"), blank, 0},
        {"   C:FOO   C:BAR  ", block(3, "FOO        "), block(3, "BAR        "), 0},
        {" a b c", block(0, "A          "), block(0, "B          "), 0},
        {" Q:X.TXT C:Y.DAT", {}, block(3, "Y       DAT"), 0},
        {" *.* ?", block(0, "???????????"), block(0, "?          "), 0},
    };
    for (const BlocksCase& c : cases) {
        HandOffRun run =
            hand_off_to("C:\\SUITE\\TOVRIKAN.EXE", "C:\\SUITE\\TOVRIKAN.EXE", [&](sim::Machine& m) {
                m.fs().write_file("C:\\SUITE\\TOVRIKAN.EXE", exe_file());
                m.set_command_tail(c.tail);
            });
        SCOPED_TRACE(c.tail);
        ASSERT_TRUE(run.started) << run.result.console;
        EXPECT_EQ(run.started->first_block, c.first);
        EXPECT_EQ(run.started->second_block, c.second);
        EXPECT_EQ(run.started->entry_ax, c.entry_ax);
    }
}

struct NameCase {
    std::string path;
    std::string file; // as DOS keeps it, which is the name the program starts as
    bool memory_image;
};

TEST(HandOff, ANameWithoutExtensionGetsExeAndAFileWithoutMzIsAMemoryImage) {
    const NameCase cases[] = {
        {"C:\\SUITE\\PROG", "C:\\SUITE\\PROG.EXE", false},
        {"C:\\SUITE\\PROG.", "C:\\SUITE\\PROG", false},
        {"C:\\SUITE\\PROG.COM", "C:\\SUITE\\PROG.COM", true},
        {"C:\\SUITE\\PROG.EXE", "C:\\SUITE\\PROG.EXE", true},
    };
    for (const NameCase& c : cases) {
        const std::string bytes =
            c.memory_image ? std::string("\xB8\x09\x4C\xCD\x21", 5) : exe_file();
        HandOffRun run =
            hand_off_to(c.path, c.file, [&](sim::Machine& m) { m.fs().write_file(c.file, bytes); });
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(run.started) << run.result.console;
        EXPECT_EQ(run.started->name, c.file);
        EXPECT_EQ(run.started->memory_image, c.memory_image);
        EXPECT_EQ(run.result.exit_code, 9);
    }
}

// An EXE whose load module is `load` paragraphs (the file holds them all,
// after a 2-paragraph header) and which asks for `min_extra` more.
std::string exe_of(uint32_t load, uint16_t min_extra) {
    const uint32_t bytes = 32 + load * 16;
    std::string file = "MZ";
    for (uint16_t word : {uint16_t(bytes % 512), uint16_t((bytes + 511) / 512), uint16_t(0),
                          uint16_t(2), min_extra, uint16_t(0xFFFF), uint16_t(0), uint16_t(0x100),
                          uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(0x1C), uint16_t(0)}) {
        file += char(word & 0xFF);
        file += char(word >> 8);
    }
    file += std::string(4, '\0');
    return file + std::string(load * 16, '\x90');
}

struct FitCase {
    const char* what;
    std::function<std::string(uint32_t block)> file; // of the block a direct start gets
    int exit_code;
};

// The main program gets the block a direct start would get (the new
// environment takes the old one's place), and starts when it fits that block
// with the loader above its image; else the process ends with exit code 8.
TEST(HandOff, TheMainProgramGetsTheMemoryOfADirectStartAndWhatDoesNotFitEndsWithCode8) {
    // Just over 64 KB, so that a memory image can reach the top.
    constexpr uint32_t direct_block = 0x1010;
    const FitCase cases[] = {
        {"EXE filling the block, its own stack room above the image",
         [](uint32_t block) { return exe_of(block - 16 - 0x40, 0x40); }, 9},
        {"EXE one paragraph over", [](uint32_t block) { return exe_of(block - 16 - 0x40, 0x41); },
         8},
        {"EXE whose image alone fills the block: no room for the loader",
         [](uint32_t block) { return exe_of(block - 16, 0); }, 8},
        {"memory image far below the top",
         [](uint32_t) { return std::string("\xB8\x09\x4C\xCD\x21") + std::string(0x8000, 0); }, 9},
        {"memory image up to the top: no room for the loader",
         [](uint32_t block) { return std::string(size_t(block - 16 - 1) * 16, '\x90'); }, 8},
    };
    for (const FitCase& c : cases) {
        HandOffRun run =
            hand_off_to("C:\\SUITE\\PROG.COM", "C:\\SUITE\\PROG.COM", [&](sim::Machine& m) {
                m.set_memory_top(Segment(m.memory().program_segment() + direct_block));
                m.fs().write_file("C:\\SUITE\\PROG.COM", c.file(direct_block));
            });
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run.result.exit_code, c.exit_code) << run.result.console;
        EXPECT_EQ(run.result.console, "");
        if (c.exit_code == 9) {
            ASSERT_TRUE(run.started);
            EXPECT_EQ(run.started->free_paragraphs, direct_block);
        }
    }
}

struct LateCase {
    const char* what;
    std::function<void(sim::Machine&)> prepare;
    int exit_code;
    std::string console;
};

TEST(HandOff, LateFailuresEndTheProcessWithoutTheFailureStop) {
    const LateCase cases[] = {
        {"damaged memory chain",
         [](sim::Machine& m) {
             m.faults().add(sim::Fault{sim::ServiceId::allocate, 1, sim::FaultRepeat::once,
                                       DosError::arena_trashed});
         },
         7, ""},
        {"too big for the memory",
         [](sim::Machine& m) { m.fs().write_file("C:\\SUITE\\TOVRIKAN.EXE", exe_file(0xF000)); }, 8,
         ""},
        {"bad format",
         [](sim::Machine& m) {
             m.faults().add(sim::Fault{sim::ServiceId::execute, 1, sim::FaultRepeat::once,
                                       DosError::bad_format});
         },
         255, "\r\nrun-time error R6006\r\n- bad format on exec\r\n"},
        {"bad environment",
         [](sim::Machine& m) {
             m.faults().add(sim::Fault{sim::ServiceId::execute, 1, sim::FaultRepeat::once,
                                       DosError::bad_environment});
         },
         255, "\r\nrun-time error R6007\r\n- bad environment on exec\r\n"},
        {"any other load error",
         [](sim::Machine& m) {
             m.faults().add(sim::Fault{sim::ServiceId::execute, 1, sim::FaultRepeat::once,
                                       DosError::not_enough_memory});
         },
         255, "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n"},
    };
    for (const LateCase& c : cases) {
        HandOffRun run =
            hand_off_to("C:\\SUITE\\TOVRIKAN.EXE", "C:\\SUITE\\TOVRIKAN.EXE", [&](sim::Machine& m) {
                m.fs().write_file("C:\\SUITE\\TOVRIKAN.EXE", exe_file());
                c.prepare(m);
            });
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run.result.exit_code, c.exit_code);
        EXPECT_EQ(run.result.console, c.console);
        EXPECT_FALSE(run.started);
        EXPECT_TRUE(run.faults_fired);
    }
}

} // namespace
} // namespace vorni::test
