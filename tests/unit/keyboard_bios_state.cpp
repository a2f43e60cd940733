// The key table of the keyboard watch in whole runs on the simulated PC,
// with each of its two measured keyboard BIOSes and each hook: every key of
// the table pressed alone, held (typematic repeats) and twice, while the run
// goes and while it is paused. Each case checks what the run did and the
// BIOS's keyboard state after the program has ended: no key down, no prefix
// pending, the locks as the keys that went on left them, and no Ctrl+Break
// for the BIOS.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/keyboard_support.h"

namespace vorni::test {
namespace {

namespace keys = sim::keys;

// One simulated setup that a case is run on. It is separate from sim::Machine, the simulated PC
// itself, which the callbacks of run_with receive as pc.
struct Machine {
    const char* what;
    sim::BiosKind bios;
    // The version picks the hook: with a BIOS that calls the keyboard intercept, 5.0 leads the
    // watch to that intercept and 3.20 leads it to INT 09h.
    uint8_t dos_major, dos_minor; // 3.20: the watch hooks INT 09h itself
};
// Both tests loop over this list, so a row added to either case table costs four whole runs, and
// its expectations must hold for both hooks.
const Machine machines[] = {
    {"DOSBox's BIOS, keyboard intercept", sim::BiosKind::dosbox, 5, 0},
    {"DOSBox's BIOS, INT 09h under DOS 3.20", sim::BiosKind::dosbox, 3, 20},
    {"SeaBIOS, keyboard intercept", sim::BiosKind::seabios, 5, 0},
    {"SeaBIOS, INT 09h under DOS 3.20", sim::BiosKind::seabios, 3, 20},
};

// What a row expects of its own keys, before the extra letter that the test types after them. The
// value has to be read together with KeyCase::paused, because none means a run still going in one
// case and a run still held in the other.
enum class Effect : uint8_t {
    none,       // running: the run goes on; paused: it stays paused
    pauses,     // the run stops until a key
    breaks,     // the break stop
    ends_pause, // the pause ends, the run goes on
};

// One row of the key table. The bytes are typed before action check 6 when paused is false.
// Otherwise a Pause key goes there and the bytes follow during the wait.
struct KeyCase {
    const char* what;
    keys::Bytes bytes;
    bool paused; // typed while the run is held by the Pause key
    Effect effect;
    bool echo;                // printer echo is on afterwards
    // Lock keys count only when typed while the run goes: Caps Lock gives 0x40 running but 0x00
    // paused, and twice while running gives 0x00 again because the second press undoes the first.
    uint8_t flags_17_dosbox;  // 0040h:0017h after the run
    uint8_t flags_17_seabios; // the same on SeaBIOS
};

// Appends from the argument and not from the copy, since inserting a vector's own range into
// itself is not allowed. {0x1E, 0x9E} becomes {0x1E, 0x9E, 0x1E, 0x9E}: two full presses, each
// with its release, unlike the held sequences below.
keys::Bytes twice(const keys::Bytes& bytes) {
    keys::Bytes both = bytes;
    both.insert(both.end(), bytes.begin(), bytes.end());
    return both;
}

// The key's make code comes three times, one press and two repeats, and a release is the make code
// plus 0x80: 0x45 gives 0xC5. Ctrl is released first, so the key's own release arrives with Ctrl
// already up. The next two sequences have the same shape.
const keys::Bytes ctrl_num_lock_held = {0x1D, 0x45, 0x45, 0x45, 0x9D, 0xC5};
const keys::Bytes ctrl_break_held = {0x1D, 0x46, 0x46, 0x46, 0x9D, 0xC6};
const keys::Bytes ctrl_prt_sc_held = {0x1D, 0x37, 0x37, 0x37, 0x9D, 0xB7};
// An extended key repeats its 0xE0 prefix before each code, the release included. A prefix without
// its code at the end would leave the BIOS with a prefix pending, which expect_keyboard_at_rest
// reports.
const keys::Bytes insert_held = {0xE0, 0x52, 0xE0, 0x52, 0xE0, 0x52, 0xE0, 0xD2};
// No release comes between the repeats, which is the difference from twice(). The table expects
// the same lock state as for a single press, 0x40.
const keys::Bytes caps_lock_held = {0x3A, 0x3A, 0x3A, 0xBA};
const keys::Bytes num_lock_held = {0x45, 0x45, 0x45, 0xC5};
const keys::Bytes scroll_lock_held = {0x46, 0x46, 0x46, 0xC6};
const keys::Bytes alt_held = {0x38, 0x38, 0x38, 0xB8};
const keys::Bytes right_alt_held = {0xE0, 0x38, 0xE0, 0x38, 0xE0, 0x38, 0xE0, 0xB8};
const keys::Bytes ctrl_held = {0x1D, 0x1D, 0x1D, 0x9D};
// The codes are those of ctrl_held, and just the 0xE0 before each one tells the right key from the
// left. The same holds for the two Alt sequences.
const keys::Bytes right_ctrl_held = {0xE0, 0x1D, 0xE0, 0x1D, 0xE0, 0x1D, 0xE0, 0x9D};
const keys::Bytes shift_held = {0x2A, 0x2A, 0x2A, 0xAA};

// Names for the two bool columns of key_cases, so that a row reads as words and swapped columns
// are noticed.
constexpr bool running = false, paused = true;
constexpr bool echo = true, no_echo = false;
using enum Effect;

// Twice: both presses before the check that takes them, so a toggle request
// counts once (requests are flags).
const KeyCase key_cases[] = {
    {"Pause key", keys::pause, running, pauses, no_echo, 0x00, 0x00},
    {"Pause key twice", twice(keys::pause), running, pauses, no_echo, 0x00, 0x00},
    {"Pause key", keys::pause, paused, none, no_echo, 0x00, 0x00},
    {"Pause key twice", twice(keys::pause), paused, none, no_echo, 0x00, 0x00},
    {"Ctrl+Num Lock", keys::ctrl_num_lock, running, pauses, no_echo, 0x00, 0x00},
    {"Ctrl+Num Lock held", ctrl_num_lock_held, running, pauses, no_echo, 0x00, 0x00},
    {"Ctrl+Num Lock twice", twice(keys::ctrl_num_lock), running, pauses, no_echo, 0x00, 0x00},
    {"Ctrl+Num Lock", keys::ctrl_num_lock, paused, none, no_echo, 0x00, 0x00},
    {"Ctrl+Num Lock held", ctrl_num_lock_held, paused, none, no_echo, 0x00, 0x00},
    {"Ctrl+Num Lock twice", twice(keys::ctrl_num_lock), paused, none, no_echo, 0x00, 0x00},
    {"Ctrl+Pause", keys::ctrl_pause, running, pauses, no_echo, 0x00, 0x00},
    {"Ctrl+Pause twice", twice(keys::ctrl_pause), running, pauses, no_echo, 0x00, 0x00},
    {"Ctrl+Pause", keys::ctrl_pause, paused, none, no_echo, 0x00, 0x00},
    {"Ctrl+Pause twice", twice(keys::ctrl_pause), paused, none, no_echo, 0x00, 0x00},
    {"Ctrl+Break", keys::ctrl_break, running, breaks, no_echo, 0x00, 0x00},
    {"Ctrl+Break held", ctrl_break_held, running, breaks, no_echo, 0x00, 0x00},
    {"Ctrl+Break twice", twice(keys::ctrl_break), running, breaks, no_echo, 0x00, 0x00},
    {"Ctrl+Break", keys::ctrl_break, paused, ends_pause, no_echo, 0x00, 0x00},
    {"Ctrl+Break held", ctrl_break_held, paused, ends_pause, no_echo, 0x00, 0x00},
    {"Ctrl+Break twice", twice(keys::ctrl_break), paused, ends_pause, no_echo, 0x00, 0x00},
    {"Ctrl+Break key (E0h 46h)", keys::ctrl_break_key, running, breaks, no_echo, 0x00, 0x00},
    {"Ctrl+Break key twice", twice(keys::ctrl_break_key), running, breaks, no_echo, 0x00, 0x00},
    {"Ctrl+Break key", keys::ctrl_break_key, paused, ends_pause, no_echo, 0x00, 0x00},
    {"Ctrl+Break key twice", twice(keys::ctrl_break_key), paused, ends_pause, no_echo, 0x00, 0x00},
    {"Ctrl+PrtSc", keys::ctrl_prt_sc, running, none, echo, 0x00, 0x00},
    {"Ctrl+PrtSc held", ctrl_prt_sc_held, running, none, echo, 0x00, 0x00},
    {"Ctrl+PrtSc twice", twice(keys::ctrl_prt_sc), running, none, echo, 0x00, 0x00},
    {"Ctrl+PrtSc", keys::ctrl_prt_sc, paused, ends_pause, echo, 0x00, 0x00},
    {"Ctrl+PrtSc held", ctrl_prt_sc_held, paused, ends_pause, echo, 0x00, 0x00},
    {"Ctrl+PrtSc key (E0h 37h)", keys::ctrl_prt_sc_key, running, none, echo, 0x00, 0x00},
    {"Ctrl+PrtSc key", keys::ctrl_prt_sc_key, paused, ends_pause, echo, 0x00, 0x00},
    // The keys that do not end a pause; DOSBox toggles Insert on the grey
    // Ins, SeaBIOS keeps no Insert state.
    {"Ins", keys::insert, running, none, no_echo, 0x80, 0x00},
    {"Ins held", insert_held, running, none, no_echo, 0x80, 0x00},
    {"Ins twice", twice(keys::insert), running, none, no_echo, 0x00, 0x00},
    {"Ins", keys::insert, paused, none, no_echo, 0x00, 0x00},
    {"Ins held", insert_held, paused, none, no_echo, 0x00, 0x00},
    {"Caps Lock", keys::caps_lock, running, none, no_echo, 0x40, 0x40},
    {"Caps Lock held", caps_lock_held, running, none, no_echo, 0x40, 0x40},
    {"Caps Lock twice", twice(keys::caps_lock), running, none, no_echo, 0x00, 0x00},
    {"Caps Lock", keys::caps_lock, paused, none, no_echo, 0x00, 0x00},
    {"Caps Lock held", caps_lock_held, paused, none, no_echo, 0x00, 0x00},
    {"Num Lock", keys::num_lock, running, none, no_echo, 0x20, 0x20},
    {"Num Lock held", num_lock_held, running, none, no_echo, 0x20, 0x20},
    {"Num Lock", keys::num_lock, paused, none, no_echo, 0x00, 0x00},
    {"Num Lock held", num_lock_held, paused, none, no_echo, 0x00, 0x00},
    {"Scroll Lock", keys::scroll_lock, running, none, no_echo, 0x10, 0x10},
    {"Scroll Lock held", scroll_lock_held, running, none, no_echo, 0x10, 0x10},
    {"Scroll Lock twice", twice(keys::scroll_lock), running, none, no_echo, 0x00, 0x00},
    {"Scroll Lock", keys::scroll_lock, paused, none, no_echo, 0x00, 0x00},
    {"Scroll Lock held", scroll_lock_held, paused, none, no_echo, 0x00, 0x00},
    {"Alt", keys::alt, running, none, no_echo, 0x00, 0x00},
    {"Alt held", alt_held, running, none, no_echo, 0x00, 0x00},
    {"Alt", keys::alt, paused, none, no_echo, 0x00, 0x00},
    {"Alt held", alt_held, paused, none, no_echo, 0x00, 0x00},
    {"right Alt", keys::right_alt, running, none, no_echo, 0x00, 0x00},
    {"right Alt held", right_alt_held, running, none, no_echo, 0x00, 0x00},
    {"right Alt", keys::right_alt, paused, none, no_echo, 0x00, 0x00},
    {"right Alt held", right_alt_held, paused, none, no_echo, 0x00, 0x00},
    {"right Alt twice", twice(keys::right_alt), paused, none, no_echo, 0x00, 0x00},
    {"Ctrl", keys::ctrl, running, none, no_echo, 0x00, 0x00},
    {"Ctrl held", ctrl_held, running, none, no_echo, 0x00, 0x00},
    {"Ctrl", keys::ctrl, paused, none, no_echo, 0x00, 0x00},
    {"Ctrl held", ctrl_held, paused, none, no_echo, 0x00, 0x00},
    {"right Ctrl", keys::right_ctrl, running, none, no_echo, 0x00, 0x00},
    {"right Ctrl held", right_ctrl_held, paused, none, no_echo, 0x00, 0x00},
    {"right Ctrl", keys::right_ctrl, paused, none, no_echo, 0x00, 0x00},
    {"Shift", keys::left_shift, running, none, no_echo, 0x00, 0x00},
    {"Shift held", shift_held, paused, none, no_echo, 0x00, 0x00},
};

// Copies of what the checks need. The simulated machine is local to keyed_run and is gone when
// that returns, so its state has to be taken out in the inspect callback.
struct RunOutcome {
    // Empty when the run ended. When it is set, the fields below still hold their defaults and say
    // nothing about the run, so a test must look here first.
    std::string hang; // why the run never ended, if it hung
    KeyedRun run;
    size_t keys_left = 0;
    bool echoed = false;
    uint8_t flags_17 = 0, flags_18 = 0, flags_96 = 0;
    unsigned ctrl_break_calls = 0;
};

// A key typed before action check `check`, or (check 0) at the next turn of
// a paused wait; the sim plays them in this order.
struct Typed {
    // Action checks are counted from 1, which leaves 0 free as the mark for a paused wait.
    unsigned check;
    // Need not be a whole key: {0x1D, 0x46} leaves Ctrl and Break down until a later entry
    // releases them.
    keys::Bytes bytes;
};
constexpr unsigned when_paused = 0;

// Performs one scripted run on a fresh machine. The first callback sets up the machine and queues
// the keys before the program starts, the second reads the keyboard state after it has ended, and
// a run that hangs is turned into text instead of an exception.
RunOutcome run_with(const Machine& machine, const std::vector<Typed>& typed) {
    RunOutcome outcome;
    try {
        outcome.run = keyed_run(
            [&](sim::Machine& pc) {
                pc.set_dos_version(machine.dos_major, machine.dos_minor);
                pc.keyboard_controller().set_bios_kind(machine.bios);
                for (const Typed& key : typed) {
                    if (key.check == when_paused)
                        pc.keyboard_controller().type_while_paused(key.bytes);
                    else
                        pc.keyboard_controller().type_before_check(key.check, key.bytes);
                }
            },
            [&](sim::Machine& pc) {
                outcome.keys_left = pc.keyboard_controller().events_left();
                // Any printer output at all counts as echo, so this relies on the sample run
                // printing nothing by itself; the no_echo rows would fail otherwise.
                outcome.echoed = !pc.printer().printed().empty();
                const sim::KeyboardBios& bios = pc.keyboard_controller().bios();
                outcome.flags_17 = bios.flags_17();
                outcome.flags_18 = bios.flags_18();
                outcome.flags_96 = bios.flags_96();
                outcome.ctrl_break_calls = bios.ctrl_break_calls();
            });
    } catch (const std::runtime_error& hang) {
        // A pause that no key ends surfaces as a runtime_error. Catching it here lets the loops
        // report that one case and go on with the rest of the table.
        outcome.hang = hang.what();
    }
    return outcome;
}

// No key left down, no prefix pending, no Ctrl+Break taken by the BIOS.
void expect_keyboard_at_rest(const RunOutcome& outcome) {
    EXPECT_EQ(outcome.flags_18, 0x00) << "a key is still down";
    // The resting value is 0x10 and not zero, so this compares the whole byte: any further bit
    // set, or that one lost, fails.
    EXPECT_EQ(outcome.flags_96, 0x10) << "a prefix or a right Ctrl or Alt is still pending";
    // The count covers the whole run, so even the Ctrl+Break rows expect 0: the watch has to act
    // on the key and keep it from the BIOS.
    EXPECT_EQ(outcome.ctrl_break_calls, 0u) << "Ctrl+Break reached the BIOS";
}

// Runs each row on each setup and judges it by three things: the console and exit code against a
// run without keys, how much of the script was used up, and the keyboard state at the end.
TEST(KeyboardState, EveryKeyOfTheTableAloneHeldAndTwiceRunningAndPaused) {
    // Made once and kept, on a machine with its default BIOS and DOS version. Comparing with it
    // therefore also demands the same console on all four setups.
    const KeyedRun& plain = plain_run();
    for (const Machine& machine : machines) {
        for (const KeyCase& c : key_cases) {
            // Rows share names, such as "Pause key" for both states, so the state has to be part
            // of the trace to tell which one failed.
            SCOPED_TRACE(std::string(machine.what) + ": " + c.what +
                         (c.paused ? ", while paused" : ", while running"));
            // A letter typed while paused ends the pause; it is left over
            // unless the run was paused when the case's keys were done.
            const Typed letter{when_paused, keys::letter_a};
            // The letter goes last as a probe. If the run is held when it comes up, it is typed
            // and ends the pause; if not, it stays in the script.
            const RunOutcome outcome =
                c.paused ? run_with(machine, {{6, keys::pause}, {when_paused, c.bytes}, letter})
                         : run_with(machine, {{6, c.bytes}, letter});
            if (!outcome.hang.empty()) {
                ADD_FAILURE() << outcome.hang;
                continue;
            }
            // Works out whether the probe letter was needed. Caps Lock while paused leaves the run
            // held, so the letter is used and 0 entries remain; Ctrl+Break while paused ends the
            // pause itself, so 1 remains. While running, the Pause key gives 0 and Caps Lock gives
            // 1.
            const bool still_paused = c.effect == pauses || (c.paused && c.effect == none);
            if (c.effect == breaks) {
                EXPECT_EQ(outcome.run.result.exit_code, 0);
                // Only the end is compared, because the text before it depends on how far the run
                // got by check 6.
                EXPECT_TRUE(outcome.run.result.console.ends_with(break_and_prompt));
            } else {
                EXPECT_EQ(outcome.run.result.exit_code, plain.result.exit_code);
                EXPECT_EQ(outcome.run.result.console, plain.result.console);
                EXPECT_EQ(outcome.keys_left, still_paused ? 0u : 1u)
                    << (still_paused ? "the run was not paused" : "the run stayed paused");
            }
            EXPECT_EQ(outcome.echoed, c.echo);
            // The two columns differ just for Ins pressed or held while running: 0x80 on DOSBox's
            // BIOS, 0x00 on SeaBIOS.
            const uint8_t flags_17 =
                machine.bios == sim::BiosKind::dosbox ? c.flags_17_dosbox : c.flags_17_seabios;
            EXPECT_EQ(outcome.flags_17, flags_17);
            expect_keyboard_at_rest(outcome);
        }
    }
}

// Sequences in which the watch has to carry state correctly from one key to the next, or across
// checks when a key is pressed at one and released at another. The script entries are typed in the
// order listed, so reordering them changes the case.
TEST(KeyboardState, TheFaultsOfThePauseKeySequence) {
    // Each ends the pause with Ctrl+Break, which must not need a further
    // key, or types a key that must not break the run.
    const keys::Bytes pause_press = {0xE1, 0x1D, 0x45};
    // Each half of the Pause key carries its own 0xE1 prefix. Without it, 0x1D 0x45 and 0x9D 0xC5
    // are the codes of Ctrl and Num Lock, so the halves must be recognised even when the release
    // comes after the run is already held.
    const keys::Bytes pause_release = {0xE1, 0x9D, 0xC5};
    struct FaultCase {
        const char* what;
        std::vector<Typed> typed;
        // True expects the console to end with the break stop; false expects the full console of
        // the plain run.
        bool breaks;
        size_t keys_left; // the letter is left when the pause ended before it
        // One value serves both BIOSes because no case here types Ins, the key on which they
        // differ.
        uint8_t flags_17;
    } cases[] = {
        {"Pause, Pause again, then Ctrl+Break: the pause ends",
         {{6, keys::pause},
          {when_paused, keys::pause},
          {when_paused, keys::ctrl_break},
          {when_paused, keys::letter_a}},
         false,
         1,
         0x00},
        {"the Pause key released after the pause began, then Ctrl+Break: the pause ends",
         {{6, pause_press},
          {when_paused, pause_release},
          {when_paused, keys::ctrl_break},
          {when_paused, keys::letter_a}},
         false,
         1,
         0x00},
        {"Ctrl+Pause, a letter, then Scroll Lock alone: no break, Scroll Lock on",
         {{6, keys::ctrl_pause}, {when_paused, keys::letter_a}, {8, keys::scroll_lock}},
         false,
         0,
         0x10},
        {"Ctrl+Break held while paused, its repeats and release after the pause ended, then "
         "the Pause key twice: the run holds again",
         {{6, keys::pause},
          {when_paused, {0x1D, 0x46}},
          {7, {0x46, 0x46, 0xC6, 0x9D}},
          {7, twice(keys::pause)},
          {when_paused, keys::letter_a}},
         false,
         0,
         0x00},
        {"the same with each Pause key at its own check",
         {{6, keys::pause},
          {when_paused, {0x1D, 0x46}},
          {7, {0x46, 0x46, 0xC6, 0x9D}},
          {8, keys::pause},
          {when_paused, keys::pause},
          {when_paused, keys::letter_a}},
         false,
         0,
         0x00},
        {"Ctrl+Break held and the Pause key twice before the check that ends the pause: "
         "the Pause keys come while it stands and do nothing; a Break key after them breaks",
         {{6, keys::pause},
          {when_paused,
           {0x1D, 0x46, 0x46, 0x46, 0xC6, 0x9D, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0xE1, 0x1D,
            0x45, 0xE1, 0x9D, 0xC5}},
          {8, keys::ctrl_break_key}},
         true,
         0,
         0x00},
        {"the Break key while paused, then the Pause key twice: the run holds again",
         {{6, keys::pause},
          {when_paused, keys::ctrl_break_key},
          {7, twice(keys::pause)},
          {when_paused, keys::letter_a}},
         false,
         0,
         0x00},
        {"right Alt and a letter while paused, then Ctrl+Break: the break, no Ctrl left down",
         {{6, keys::pause},
          {when_paused, keys::right_alt},
          {when_paused, keys::letter_a},
          {8, keys::ctrl_break}},
         true,
         0,
         0x00},
    };
    const KeyedRun& plain = plain_run();
    for (const Machine& machine : machines) {
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(std::string(machine.what) + ": " + c.what);
            const RunOutcome outcome = run_with(machine, c.typed);
            if (!outcome.hang.empty()) {
                ADD_FAILURE() << outcome.hang;
                continue;
            }
            if (c.breaks) {
                EXPECT_TRUE(outcome.run.result.console.ends_with(break_and_prompt));
            } else {
                // Equality shows that holding and resuming neither lost nor added any output,
                // however often the run was held.
                EXPECT_EQ(outcome.run.result.console, plain.result.console);
            }
            // This count tells which key ended the pause. In the first case a Ctrl+Break that
            // failed to end it would leave the letter to do so, giving 0 instead of 1. In the
            // cases that hold again, an ignored Pause key would leave the letter unused, giving 1
            // instead of 0.
            EXPECT_EQ(outcome.keys_left, c.keys_left);
            EXPECT_EQ(outcome.flags_17, c.flags_17);
            // Matters most for the cases that split a key: the 0x1D typed during the pause is
            // released by the 0x9D at check 7, after the watch has changed state in between.
            expect_keyboard_at_rest(outcome);
        }
    }
}

} // namespace
} // namespace vorni::test
