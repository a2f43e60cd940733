// run_command on the simulated PC: the command tail, the interpreter lookup,
// the 123-character limit, what the interpreter finds while it runs, and
// the outcome mapping.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text.h"
#include "install/run_command.h"
#include "platform/sim/hardware/keyboard_controller.h"
#include "platform/sim/machine.h"
#include "runtime/handlers.h"
#include "runtime/memory_block.h"
#include "tests/unit/install_support.h"

namespace vorni::test {
namespace {

// Each test builds a simulated machine and calls the code inside run_function; those that run a
// command lay out the suite first and call take_program_memory before run_command. The results are
// then judged from outside: the exit code, the console, the trace and the recorded program starts.
// What has to be observed during the run is copied into locals that the lambdas capture by
// reference. A refused command shows as exit code 255 with one of these two reports at the start
// of the console.
const std::string illegal_function_call = "\r\nIllegal function call in line ";
const std::string out_of_memory = "\r\nOut of memory in line ";

// The first byte of a tail is its count, which leaves out the carriage return. An empty line
// yields a bare count of 0 and the return, without "/C ".
TEST(CommandTail, SlashCAndTheLineCountedThenACarriageReturn) {
    sim::Machine machine;
    CommandTail empty{};
    CommandTail longest{};
    const sim::RunResult result = machine.run_function([&] {
        empty = detail::command_tail(Text());
        longest = detail::command_tail(text(std::string(123, 'x').c_str()));
    });
    // An exit code of -1 means that the function came back without ending the process. Had it not,
    // the tails might still be zero-filled, so the test stops here.
    ASSERT_EQ(result.exit_code, -1) << "building the tails ended the run:" << result.console;
    EXPECT_EQ(empty.bytes[0], 0);
    EXPECT_EQ(empty.bytes[1], 0x0D);
    // Three characters for "/C " and 123 for the line make 126.
    EXPECT_EQ(longest.bytes[0], 126);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(longest.bytes + 1), 3), "/C ");
    // The line starts at index 4, after the count and "/C ", so its 123rd character is at 4 + 122
    // = 126 and the carriage return follows at 127, filling the 128 bytes.
    EXPECT_EQ(longest.bytes[4 + 122], 'x');
    // At PSP:FFh, the last byte of the process header.
    EXPECT_EQ(longest.bytes[1 + 126], 0x0D);
}

// The line reaches the interpreter unchanged: code page 737 letters, case
// and a trailing space.
TEST(CommandRunner, TheLineReachesTheInterpreterUnchanged) {
    sim::Machine machine;
    lay_out_suite(machine);
    // In code page 737, 80h is capital alpha and 98h small alpha. Together with the lower-case
    // "del" and "txt" they would reveal a change of case anywhere in the line.
    const std::string line = "del C:\\SUITE\\\x80\x98.txt ";
    machine.run_function([&] {
        take_program_memory();
        run_command(text(line.c_str()));
    });
    // Comparing the whole vector also proves that the interpreter was started exactly once.
    ASSERT_EQ(interpreter_tails(machine), std::vector<std::string>{"/C " + line});
}

// Both sides of the limit run the same code. A refusal has to come before anything about the
// program's memory is changed, which the trace shows.
TEST(CommandRunner, A123CharacterLineRunsA124CharacterLineEndsTheRun) {
    for (size_t length : {123u, 124u}) {
        sim::Machine machine;
        lay_out_suite(machine);
        // "del " takes 4 characters, so 119 or 120 letters bring the line to exactly 123 or 124.
        const std::string line = "del " + std::string(length - 4, 'A');
        size_t lines_before = 0;
        sim::RunResult result = machine.run_function([&] {
            take_program_memory();
            // Taken after take_program_memory, so that the trace of that call stays out of the
            // search for 4Ah below.
            lines_before = machine.trace().lines().size();
            run_command(text(line.c_str()));
            // Reached when run_command returns. It gives a successful run the exit code 0, to tell
            // it from the 255 of a failure.
            dos_end_process(0);
        });
        SCOPED_TRACE(length);
        if (length == 123) {
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_EQ(interpreter_tails(machine).size(), 1u);
        } else {
            EXPECT_EQ(result.exit_code, 255);
            // rfind from position 0 finds the report at the very start or not at all; the rest of
            // the message is free to vary.
            EXPECT_EQ(result.console.rfind(illegal_function_call, 0), 0u) << result.console;
            EXPECT_FALSE(interpreter_started(machine));
            // Nothing was suspended: no memory was given back.
            const std::vector<std::string>& lines = machine.trace().lines();
            // 4Ah is the DOS call that resizes a memory block.
            for (size_t i = lines_before; i < lines.size(); ++i)
                EXPECT_EQ(lines[i].find("4Ah"), std::string::npos) << lines[i];
        }
    }
}

// A key typed while a command runs goes to the BIOS's buffer, where the
// interpreter's question before deleting a directory's files reads it.
TEST(CommandRunner, AKeyTypedDuringTheCommandAnswersTheInterpretersQuestion) {
    for (bool yes : {true, false}) {
        sim::Machine machine;
        lay_out_suite(machine);
        // The directory needs a file in it, whose survival or loss shows which answer was read.
        machine.fs().write_file("C:\\SUITE\\_TMP\\MORVAK02.EXE", "module");
        machine.keyboard_controller().type_during_command(1, yes ? sim::keys::letter_y
                                                                 : sim::keys::letter_n);
        const sim::RunResult result = machine.run_function([] {
            take_program_memory();
            run_command(text("del C:\\SUITE\\_TMP"));
            dos_end_process(0);
        });
        SCOPED_TRACE(yes);
        EXPECT_EQ(result.exit_code, 0) << result.console;
        EXPECT_EQ(machine.fs().exists("C:\\SUITE\\_TMP\\MORVAK02.EXE"), !yes);
        // The answer must have been taken out of the buffer, not merely looked at, or it would be
        // left for the next reader.
        EXPECT_EQ(machine.key_buffer().typed_ahead(), 0u);
    }
}

struct LookupCase {
    const char* what;
    // The order matters: of two COMSPEC entries the first one wins.
    std::vector<std::string> environment;
    std::optional<std::string> registered; // a program of the test's own
    std::optional<std::string> started;    // what ran, or nothing: the run ends
};

TEST(CommandRunner, TheInterpreterIsTheFirstUpperCaseComspecElseTheRootCommandCom) {
    // A lower-case comspec and COMSPECX both count as no entry, so the lookup moves on to
    // C:\COMMAND.COM. These cases do not create that file, and the run ends.
    const LookupCase cases[] = {
        {"DOSBox's own", {"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM"}, std::nullopt, "Z:\\COMMAND.COM"},
        {"first of two",
         {"COMSPEC=C:\\MY.COM", "COMSPEC=Z:\\COMMAND.COM"},
         "C:\\MY.COM",
         "C:\\MY.COM"},
        {"none: the current drive's root", {"PATH=Z:\\"}, "C:\\COMMAND.COM", "C:\\COMMAND.COM"},
        {"none and no root file", {"PATH=Z:\\"}, std::nullopt, std::nullopt},
        {"lower case is ignored", {"comspec=Z:\\COMMAND.COM"}, std::nullopt, std::nullopt},
        {"a name that only begins alike", {"COMSPECX=Z:\\COMMAND.COM"}, std::nullopt, std::nullopt},
        {"a missing file", {"COMSPEC=C:\\NOPE.COM"}, std::nullopt, std::nullopt},
    };
    for (const LookupCase& c : cases) {
        sim::Machine machine;
        lay_out_suite(machine);
        machine.set_environment(c.environment);
        std::optional<std::string> ran;
        if (c.registered) {
            // The disk gets the file and the simulator gets the program behind the same name. The
            // callback notes the name it was started under.
            machine.fs().write_file(*c.registered, "program");
            machine.programs().add(*c.registered,
                                   [&](sim::Machine&, const sim::ProgramStart& start) {
                                       ran = start.name;
                                       return uint8_t(0);
                                   });
        }
        sim::RunResult result = machine.run_function([] {
            take_program_memory();
            run_command(text("del X"));
            dos_end_process(0);
        });
        SCOPED_TRACE(c.what);
        if (c.started) {
            EXPECT_EQ(result.exit_code, 0);
            // Checked for the test's own programs alone, since no other program sets ran.
            if (c.registered) EXPECT_EQ(ran, c.started);
            EXPECT_EQ(machine.programs().starts().at(0).name, *c.started);
        } else {
            EXPECT_EQ(result.exit_code, 255);
            EXPECT_EQ(result.console.rfind(illegal_function_call, 0), 0u) << result.console;
        }
    }
}

// What the interpreter finds while it runs and what the program has again
// afterwards, after a full start-up on the simulated PC.
TEST(CommandRunner, TheInterpreterOwnsTheMachineWhileItRunsAndTheProgramTakesItBack) {
    sim::Machine machine;
    lay_out_suite(machine);
    // Copied from inside the interpreter, because the vectors and the setting change again once it
    // has returned.
    struct Seen {
        FarPointer divide, overflow, critical;
        bool ctrl_break_checking;
        uint16_t free_paragraphs;
    };
    // Stays empty if the interpreter never ran, which the assertion after the run catches.
    std::optional<Seen> seen;
    machine.programs().add(sim::interpreter_name,
                           [&](sim::Machine& m, const sim::ProgramStart& start) {
                               seen = Seen{m.vector(0x00), m.vector(0x04), m.vector(0x24),
                                           m.ctrl_break_checking(), start.free_paragraphs};
                               m.set_ctrl_break_checking(false); // the user's new choice
                               return uint8_t(0);
                           });
    uint16_t block_before = 0, block_after = 0;
    FarPointer critical_after{};
    sim::RunResult result = machine.run_function([&] {
        replace_ctrl_c_handler();
        record_and_install_handlers();
        take_program_memory();
        record_ctrl_break_and_switch_off();
        // Measured after take_program_memory has settled the block's size, so that it can be
        // compared with the size after the command.
        block_before = program_block_paragraphs();
        run_command(text("del X"));
        block_after = program_block_paragraphs();
        critical_after = machine.vector(0x24);
        // run_command must have recorded the interpreter's choice of off. With the setting from
        // start-up, which was on, this call would turn checking on again and the last check would
        // fail.
        restore_ctrl_break();
        dos_end_process(0);
    });
    ASSERT_EQ(result.exit_code, 0) << result.console;
    ASSERT_TRUE(seen);
    // Vector 0 is the divide error, 4 the overflow and 24h the DOS critical error. During the
    // command all three must lead to the machine's own handlers.
    EXPECT_EQ(seen->divide, sim::Machine::default_vector(0x00));
    EXPECT_EQ(seen->overflow, sim::Machine::default_vector(0x04));
    EXPECT_EQ(seen->critical, sim::Machine::default_vector(0x24));
    // The program had switched checking off, so finding it on means that the user's setting was
    // put back for the interpreter.
    EXPECT_TRUE(seen->ctrl_break_checking);
    // The interpreter got what the program's data does not occupy.
    EXPECT_GT(seen->free_paragraphs, block_before - paragraphs_holding_data(string_space_bytes));
    EXPECT_EQ(block_after, block_before);
    EXPECT_NE(critical_after, sim::Machine::default_vector(0x24));
    // The setting the interpreter left is the one put back at the end.
    EXPECT_FALSE(machine.ctrl_break_checking());
}

struct OutcomeCase {
    DosError error;
    std::string report;
};

TEST(CommandRunner, AnInterpreterDosCannotStartEndsTheRunWithTheProgramWhole) {
    // A shortage of memory has a report of its own; the other three errors share one.
    const OutcomeCase cases[] = {
        {DosError::not_enough_memory, out_of_memory},
        {DosError::file_not_found, illegal_function_call},
        {DosError::bad_format, illegal_function_call},
        {DosError::bad_environment, illegal_function_call},
    };
    for (const OutcomeCase& c : cases) {
        sim::Machine machine;
        lay_out_suite(machine);
        sim::FaultId fault = machine.faults().add(
            sim::Fault{sim::ServiceId::execute, 1, sim::FaultRepeat::once, c.error});
        // There is no dos_end_process here: run_command itself has to end the run, and a return
        // from it would show as an exit code other than 255.
        sim::RunResult result = machine.run_function([&] {
            record_and_install_handlers();
            take_program_memory();
            run_command(text("del X"));
        });
        SCOPED_TRACE(int(c.error));
        // Other failures give the same reports, so this ties the report to the injected error.
        EXPECT_EQ(machine.faults().hits(fault), 1u);
        EXPECT_EQ(result.exit_code, 255);
        EXPECT_EQ(result.console.rfind(c.report, 0), 0u) << result.console;
    }
}

// The expected blocks are DOS file control blocks: a drive byte, with 0 for the default drive and
// 3 for C, then the name padded to 8 characters and the extension to 3.
struct BlocksCase {
    const char* line;
    std::array<uint8_t, 16> first;
    std::array<uint8_t, 16> second;
};

TEST(CommandRunner, ControlBlocksComeFromTheSecondAndThirdWordsEachParsedOnItsOwn) {
    // Words are counted from the command's own name, so for "copy C:A.EXE C:X.OBJ" the blocks hold
    // A.EXE and X.OBJ. In "del  a   b  c " a run of spaces separates like one, the letters become
    // capitals and the fourth word goes nowhere.
    const BlocksCase cases[] = {
        {"copy C:A.EXE C:X.OBJ", block(3, "A       EXE"), block(3, "X       OBJ")},
        // The missing third word is an empty one, not what the second left.
        {"del C:FOO", block(3, "FOO        "), block(0, "           ")},
        {"del Y.ZIP", block(0, "Y       ZIP"), block(0, "           ")},
        {"del", block(0, "           "), block(0, "           ")},
        {"del  a   b  c ", block(0, "A          "), block(0, "B          ")},
    };
    for (const BlocksCase& c : cases) {
        sim::Machine machine;
        lay_out_suite(machine);
        machine.run_function([&] {
            take_program_memory();
            run_command(text(c.line));
        });
        SCOPED_TRACE(c.line);
        const sim::ProgramStart& start = machine.programs().starts().at(0);
        EXPECT_EQ(start.first_block, c.first);
        EXPECT_EQ(start.second_block, c.second);
    }
}

} // namespace
} // namespace vorni::test
