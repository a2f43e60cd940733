// The keyboard watch in whole runs on the simulated PC: Ctrl+Break ends the
// run at the action check it comes before, the Pause key holds the run until
// a key that ends a pause, Ctrl+C does nothing, and the watch hooks the
// vector the machine calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "tests/unit/keyboard_support.h"

namespace vorni::test {
namespace {

namespace keys = sim::keys;

// Services that do something of the run: none of them may come after a break.
const char* const action_services[] = {"21h/2Ch", "21h/3Ch", "21h/3Dh", "21h/3Fh",
                                       "21h/40h", "21h/41h", "21h/42h", "21h/4Bh",
                                       "21h/4Eh", "21h/4Fh", "21h/56h"};

bool is_action(const std::string& line) {
    for (const char* service : action_services)
        if (line.rfind(service, 0) == 0) return true;
    return false;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(KeyboardBreak, CtrlBreakBeforeAnyActionCheckEndsTheRunThere) {
    const KeyedRun& plain = plain_run();
    ASSERT_GT(plain.checks, 10u);
    for (unsigned check = 1; check <= plain.checks; ++check) {
        SCOPED_TRACE("Ctrl+Break before action check " + std::to_string(check));
        const KeyedRun run = keyed_run([&](sim::Machine& machine) {
            machine.keyboard_controller().type_before_check(check, keys::ctrl_break);
        });
        ASSERT_EQ(run.result.exit_code, 0);
        ASSERT_TRUE(ends_with(run.result.console, break_and_prompt)) << run.result.console;
        // Up to the check the run did what the plain run did; after it,
        // nothing but the break stop.
        const size_t before = plain.trace_before_check[check - 1];
        ASSERT_GE(run.trace.size(), before);
        ASSERT_TRUE(
            std::equal(plain.trace.begin(), plain.trace.begin() + before, run.trace.begin()));
        // The close-down that follows "*Break*" writes out what the files
        // still open hold pending; that is its own part of the stop.
        const size_t stop_text =
            std::find_if(run.trace.begin() + before, run.trace.end(),
                         [](const std::string& line) {
                             return line.rfind("21h/06h console output 2Ah", 0) == 0;
                         }) -
            run.trace.begin();
        for (size_t i = before; i < run.trace.size(); ++i) {
            if (i > stop_text && run.trace[i].rfind("21h/40h", 0) == 0) continue;
            ASSERT_FALSE(is_action(run.trace[i])) << "after the break: " << run.trace[i];
        }
        ASSERT_EQ(run.checks, check);
    }
}

TEST(KeyboardBreak, TheStopPutsTheVectorsBackAndDiscardsTheKeysLetThrough) {
    // An ordinary key goes on to the BIOS and waits in its buffer; the stop
    // discards it before the prompt waits for its own key.
    unsigned typed_ahead_at_the_end = 1;
    const KeyedRun run = keyed_run(
        [](sim::Machine& machine) {
            machine.keyboard_controller().type_before_check(5, keys::letter_a);
            machine.keyboard_controller().type_before_check(9, keys::ctrl_break);
        },
        [&](sim::Machine& machine) {
            const keys::Bytes& bios = machine.keyboard_controller().reached_bios();
            EXPECT_EQ(std::count(bios.begin(), bios.end(), 0x1E), 1);
            EXPECT_EQ(std::count(bios.begin(), bios.end(), 0x46), 0); // Break swallowed
            typed_ahead_at_the_end = unsigned(machine.key_buffer().typed_ahead());
            EXPECT_EQ(machine.key_waits(), 1u);
            EXPECT_EQ(machine.vector(vector_keyboard_intercept),
                      sim::Machine::default_vector(vector_keyboard_intercept));
            EXPECT_EQ(machine.vector(vector_keyboard_interrupt),
                      sim::Machine::default_vector(vector_keyboard_interrupt));
        });
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(typed_ahead_at_the_end, 0u);
}

struct HookCase {
    const char* what;
    uint8_t dos_major, dos_minor;
    bool bios_calls_intercept;
    uint8_t hooked_vector;
};

TEST(KeyboardBreak, TheWatchHooksTheInterceptOnlyWhereDosAndTheBiosCallIt) {
    const HookCase cases[] = {
        {"DOS 5.0, BIOS calls INT 15h 4Fh", 5, 0, true, vector_keyboard_intercept},
        {"DOS 3.30, BIOS calls INT 15h 4Fh", 3, 30, true, vector_keyboard_intercept},
        {"DOS 3.20, BIOS calls INT 15h 4Fh", 3, 20, true, vector_keyboard_interrupt},
        {"DOS 5.0, BIOS does not call it", 5, 0, false, vector_keyboard_interrupt},
        {"DOS 2.11", 2, 11, true, vector_keyboard_interrupt},
    };
    for (const HookCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyedRun run = keyed_run([&](sim::Machine& machine) {
            machine.set_dos_version(c.dos_major, c.dos_minor);
            machine.keyboard_controller().set_bios_calls_intercept(c.bios_calls_intercept);
            machine.keyboard_controller().type_before_check(4, keys::ctrl_break);
        });
        EXPECT_EQ(run.result.exit_code, 0);
        EXPECT_TRUE(ends_with(run.result.console, break_and_prompt));
        char vector[4];
        std::snprintf(vector, sizeof vector, "%02X", c.hooked_vector);
        const std::string hooked = "25h set vector " + std::string(vector) + "h";
        const std::string other = c.hooked_vector == vector_keyboard_interrupt ? "15h" : "09h";
        int sets_of_hooked = 0;
        for (const std::string& line : run.trace) {
            if (line.find(hooked) != std::string::npos) ++sets_of_hooked;
            EXPECT_EQ(line.find("25h set vector " + other), std::string::npos) << line;
        }
        EXPECT_EQ(sets_of_hooked, 2); // put in, taken out
    }
}

TEST(KeyboardBreak, TheWatchIsOutWhileEachCommandRuns) {
    // Ctrl+Break during a command is the command interpreter's: before each
    // command the intercept holds the BIOS's handler again, and the watch
    // goes back in after it.
    const KeyedRun& plain = plain_run();
    const std::string set_intercept = "21h/25h set vector 15h ";
    const std::string bios_handler = set_intercept + "F000h:";
    int commands = 0;
    for (size_t i = 0; i < plain.trace.size(); ++i) {
        if (plain.trace[i].rfind("21h/4Bh execute AL=00h", 0) != 0) continue;
        ++commands;
        std::string before, after;
        for (size_t j = i; j-- > 0 && before.empty();)
            if (plain.trace[j].rfind(set_intercept, 0) == 0) before = plain.trace[j];
        for (size_t j = i + 1; j < plain.trace.size() && after.empty(); ++j)
            if (plain.trace[j].rfind(set_intercept, 0) == 0) after = plain.trace[j];
        EXPECT_EQ(before.rfind(bios_handler, 0), 0u) << plain.trace[i];
        EXPECT_FALSE(after.empty()) << plain.trace[i];
        EXPECT_NE(after.rfind(bios_handler, 0), 0u) << plain.trace[i];
    }
    EXPECT_GT(commands, 0);
}

TEST(KeyboardBreak, CtrlBreakDuringACommandIsNotThePrograms) {
    // With the watch out, the keys typed while a command runs reach the BIOS
    // and the command interpreter; the run itself goes on as without them.
    // The Pause key holds the machine in DOSBox's BIOS until the next key.
    const KeyedRun& plain = plain_run();
    keys::Bytes reached_bios;
    const KeyedRun run = keyed_run(
        [](sim::Machine& machine) {
            machine.keyboard_controller().type_during_command(1, keys::ctrl_break);
            machine.keyboard_controller().type_during_command(2, keys::pause);
            machine.keyboard_controller().type_during_command(2, keys::letter_a);
        },
        [&](sim::Machine& machine) {
            reached_bios = machine.keyboard_controller().reached_bios();
        });
    keys::Bytes typed = keys::ctrl_break;
    typed.insert(typed.end(), keys::pause.begin(), keys::pause.end());
    typed.insert(typed.end(), keys::letter_a.begin(), keys::letter_a.end());
    EXPECT_EQ(reached_bios, typed);
    EXPECT_EQ(run.result.exit_code, plain.result.exit_code);
    EXPECT_EQ(run.trace, plain.trace);
}

// A run that pauses before check 6 and gets `while_paused` typed, one key
// after the other, while it is held.
KeyedRun paused_run(const keys::Bytes& pause_key, const std::vector<keys::Bytes>& while_paused,
                    size_t* keys_left = nullptr) {
    return keyed_run(
        [&](sim::Machine& machine) {
            machine.keyboard_controller().type_before_check(6, pause_key);
            for (const keys::Bytes& key : while_paused)
                machine.keyboard_controller().type_while_paused(key);
        },
        [&](sim::Machine& machine) {
            if (keys_left) *keys_left = machine.keyboard_controller().events_left();
        });
}

TEST(KeyboardPause, OnlyAKeyThatEndsAPauseLetsTheRunGoOnWhereItStood) {
    const KeyedRun& plain = plain_run();
    const std::vector<keys::Bytes> not_ending = {keys::caps_lock, keys::insert,
                                                 keys::alt,       keys::left_shift,
                                                 keys::pause,     keys::ctrl_num_lock};
    struct PauseCase {
        const char* what;
        keys::Bytes pause_key;
        keys::Bytes ending_key;
    } cases[] = {
        {"Pause key, then a letter", keys::pause, keys::letter_a},
        {"Ctrl+Num Lock, then space", keys::ctrl_num_lock, keys::space},
        {"Pause key, then Ctrl+Break", keys::pause, keys::ctrl_break},
        {"Pause key, then Ctrl+C", keys::pause, keys::ctrl_c},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<keys::Bytes> while_paused = not_ending;
        while_paused.push_back(c.ending_key);
        size_t keys_left = 99;
        const KeyedRun run = paused_run(c.pause_key, while_paused, &keys_left);
        // Every key was needed: none before the last ended the pause, and
        // the run went on with exactly what the plain run did.
        EXPECT_EQ(keys_left, 0u);
        EXPECT_EQ(run.result.exit_code, plain.result.exit_code);
        EXPECT_EQ(run.result.console, plain.result.console);
        EXPECT_EQ(run.trace, plain.trace);
    }
}

TEST(KeyboardPause, APauseBeforeAnyActionCheckResumesAtThatAction) {
    const KeyedRun& plain = plain_run();
    for (unsigned check = 1; check <= plain.checks; ++check) {
        SCOPED_TRACE("Pause before action check " + std::to_string(check));
        size_t keys_left = 99;
        const KeyedRun run = keyed_run(
            [&](sim::Machine& machine) {
                machine.keyboard_controller().type_before_check(check, keys::pause);
                machine.keyboard_controller().type_while_paused(keys::letter_a);
            },
            [&](sim::Machine& machine) {
                keys_left = machine.keyboard_controller().events_left();
            });
        ASSERT_EQ(keys_left, 0u); // it paused, and the letter ended the pause
        ASSERT_EQ(run.trace, plain.trace);
        ASSERT_EQ(run.checks, plain.checks);
        ASSERT_EQ(run.result.exit_code, plain.result.exit_code);
    }
}

TEST(KeyboardPause, APauseThatNoKeyEndsHoldsTheRun) {
    EXPECT_THROW(paused_run(keys::pause, {keys::caps_lock, keys::left_shift}), std::runtime_error);
}

TEST(KeyboardKeys, CtrlCAndCtrlAltBreakChangeNothing) {
    const KeyedRun& plain = plain_run();
    struct KeyCase {
        const char* what;
        keys::Bytes key;
        bool network;
    } cases[] = {
        {"Ctrl+C", keys::ctrl_c, false},
        {"Ctrl+Alt+Break", keys::ctrl_alt_break, false},
        {"Ctrl+Alt+Break on a network", keys::ctrl_alt_break, true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        keys::Bytes reached_bios;
        const KeyedRun run = keyed_run(
            [&](sim::Machine& machine) {
                machine.keyboard_controller().set_network_installed(c.network);
                machine.keyboard_controller().type_before_check(3, c.key);
            },
            [&](sim::Machine& machine) {
                reached_bios = machine.keyboard_controller().reached_bios();
            });
        EXPECT_EQ(run.result.exit_code, plain.result.exit_code);
        EXPECT_EQ(run.result.console, plain.result.console);
        EXPECT_EQ(run.trace, plain.trace);
        const bool break_reached_bios =
            std::count(reached_bios.begin(), reached_bios.end(), 0x46) > 0;
        EXPECT_EQ(break_reached_bios, c.network);
    }
}

TEST(KeyboardKeys, TheNetworkIsOnlyAskedAboutUnderDos3) {
    // Under DOS 2 the network check is not made, so Ctrl+Alt+Break stays
    // swallowed even with a network installed.
    keys::Bytes reached_bios;
    const KeyedRun run = keyed_run(
        [](sim::Machine& machine) {
            machine.set_dos_version(2, 11);
            machine.keyboard_controller().set_network_installed(true);
            machine.keyboard_controller().type_before_check(3, keys::ctrl_alt_break);
        },
        [&](sim::Machine& machine) {
            reached_bios = machine.keyboard_controller().reached_bios();
        });
    EXPECT_EQ(std::count(reached_bios.begin(), reached_bios.end(), 0x46), 0);
    EXPECT_NE(run.result.exit_code, -1);
}

} // namespace
} // namespace vorni::test
