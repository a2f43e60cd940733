// The keyboard watch's key table: for every kind of key, running and paused,
// whether the byte goes on to the BIOS and which requests it raises.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/keyboard.h"
#include "upgrade/key_requests.h"
#include "upgrade/keyboard_watch.h"

namespace vorni::test {
namespace {

using detail::judge_key;
using detail::KeyVerdict;

constexpr uint8_t none = 0;
constexpr uint8_t echo = uint8_t(KeyRequest::printer_echo_toggle);
constexpr uint8_t pause = uint8_t(KeyRequest::pause_toggle);
constexpr uint8_t brk = uint8_t(KeyRequest::break_run);

constexpr uint8_t no_shift = 0;
constexpr uint8_t ctrl = shift_ctrl;
constexpr uint8_t ctrl_alt = shift_ctrl | shift_alt;

constexpr bool on = true; // goes on to the BIOS
constexpr bool swallowed = false;

struct KeyCase {
    const char* what;
    uint8_t scan_byte;
    uint8_t shift_flags;
    bool network;
    KeyVerdict running;
    KeyVerdict paused;
};

const KeyCase key_cases[] = {
    {"Ctrl+Break", 0x46, ctrl, false, {swallowed, brk}, {swallowed, pause}},
    {"Ctrl+Break, either Shift held too",
     0x46,
     ctrl | shift_left_shift,
     false,
     {swallowed, brk},
     {swallowed, pause}},
    {"Ctrl+Alt+Break", 0x46, ctrl_alt, false, {swallowed, none}, {swallowed, none}},
    {"Ctrl+Alt+Break on a network", 0x46, ctrl_alt, true, {on, none}, {on, none}},
    {"Ctrl+Break on a network", 0x46, ctrl, true, {swallowed, brk}, {swallowed, pause}},
    {"Ctrl+Num Lock (the Pause key)", 0x45, ctrl, false, {swallowed, pause}, {swallowed, none}},
    {"Ctrl+Alt+Num Lock", 0x45, ctrl_alt, true, {swallowed, none}, {swallowed, none}},
    {"Ctrl+PrtSc", 0x37, ctrl, false, {on, echo}, {swallowed, uint8_t(echo | pause)}},
    {"Ctrl+Alt+PrtSc", 0x37, ctrl_alt, false, {on, echo}, {swallowed, uint8_t(echo | pause)}},
    {"PrtSc (keypad *) alone", 0x37, no_shift, false, {on, none}, {swallowed, pause}},
    {"Scroll Lock alone", 0x46, no_shift, false, {on, none}, {swallowed, none}},
    {"Num Lock alone", 0x45, no_shift, false, {on, none}, {swallowed, none}},
    {"Ins", 0x52, no_shift, false, {on, none}, {swallowed, none}},
    {"Caps Lock", 0x3A, no_shift, false, {on, none}, {swallowed, none}},
    {"Alt press", 0x38, no_shift, false, {on, none}, {swallowed, none}},
    {"Alt release", 0xB8, shift_alt, false, {on, none}, {swallowed, none}},
    {"Ctrl press", 0x1D, no_shift, false, {on, none}, {on, none}},
    {"Ctrl release", 0x9D, ctrl, false, {on, none}, {on, none}},
    {"left Shift", 0x2A, no_shift, false, {on, none}, {on, none}},
    {"right Shift release", 0xB6, shift_right_shift, false, {on, none}, {on, none}},
    {"letter a", 0x1E, no_shift, false, {on, none}, {swallowed, pause}},
    {"letter a released", 0x9E, no_shift, false, {on, none}, {swallowed, pause}},
    {"Ctrl+C", 0x2E, ctrl, false, {on, none}, {swallowed, pause}},
    {"Esc", 0x01, no_shift, false, {on, none}, {swallowed, pause}},
    // The combinations act on presses: a release is the lone key's.
    {"Scroll Lock released with Ctrl held", 0xC6, ctrl, false, {on, none}, {swallowed, none}},
    {"Num Lock released with Ctrl held", 0xC5, ctrl, false, {on, none}, {swallowed, none}},
    {"PrtSc released with Ctrl held", 0xB7, ctrl, false, {on, none}, {swallowed, pause}},
    // Bytes that are no key of their own.
    {"E0h prefix", 0xE0, no_shift, false, {on, none}, {on, none}},
    {"E1h prefix of the Pause key", 0xE1, ctrl, false, {on, none}, {on, none}},
    {"keyboard acknowledge FAh", 0xFA, no_shift, false, {on, none}, {on, none}},
    {"keyboard overrun FFh", 0xFF, no_shift, false, {on, none}, {on, none}},
};

std::string verdict_text(KeyVerdict v) {
    char text[48];
    std::snprintf(text, sizeof text, "%s, requests %02X", v.goes_on ? "goes on" : "swallowed",
                  v.requests);
    return text;
}

TEST(KeyboardTable, EveryKindOfKeyRunningAndPaused) {
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(verdict_text(judge_key(c.scan_byte, c.shift_flags, false, c.network, false)),
                  verdict_text(c.running));
        EXPECT_EQ(verdict_text(judge_key(c.scan_byte, c.shift_flags, true, c.network, false)),
                  verdict_text(c.paused));
    }
}

TEST(KeyboardTable, LockStatesInTheShiftFlagsDoNotCount) {
    // Caps, Num and Scroll Lock being on, or Insert mode, change nothing.
    const uint8_t lock_states = 0xF0;
    EXPECT_EQ(judge_key(0x46, ctrl | lock_states, false, false, false), (KeyVerdict{false, brk}));
    EXPECT_EQ(judge_key(0x45, ctrl | lock_states, false, false, false), (KeyVerdict{false, pause}));
    EXPECT_EQ(judge_key(0x46, lock_states, false, false, false), (KeyVerdict{true, none}));
}

TEST(KeyboardTable, ThePauseKeyCountsAsCtrlNumLockWhateverTheBiosFlags) {
    // E1h 1Dh 45h: its 45h is the Pause key even when the BIOS did not take
    // the 1Dh after E1h as Ctrl; its release half E1h 9Dh C5h raises nothing.
    struct PauseCase {
        const char* what;
        uint8_t scan_byte;
        uint8_t shift_flags;
        KeyVerdict running;
        KeyVerdict paused;
    } cases[] = {
        {"its 1Dh", 0x1D, no_shift, {on, none}, {on, none}},
        {"its 45h", 0x45, no_shift, {swallowed, pause}, {swallowed, none}},
        {"its 45h with Alt held", 0x45, shift_alt, {swallowed, none}, {swallowed, none}},
        {"its 9Dh", 0x9D, no_shift, {on, none}, {on, none}},
        {"its C5h", 0xC5, no_shift, {on, none}, {swallowed, none}},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(verdict_text(judge_key(c.scan_byte, c.shift_flags, false, false, true)),
                  verdict_text(c.running));
        EXPECT_EQ(verdict_text(judge_key(c.scan_byte, c.shift_flags, true, false, true)),
                  verdict_text(c.paused));
    }
}

TEST(KeyboardTable, TheTwoBytesAfterE1hAreThePauseKeys) {
    const uint8_t bytes[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x45, 0x1D, 0xE0, 0x46};
    const bool in_pause_key[] = {false, true, true, false, true, true, false, false, false, false};
    detail::PauseKeyBytes follower;
    for (size_t i = 0; i < sizeof bytes; ++i)
        EXPECT_EQ(follower.take(bytes[i]), in_pause_key[i]) << "byte " << i;
}

} // namespace
} // namespace vorni::test
