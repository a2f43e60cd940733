// The keyboard watch's key table: for every kind of key, running and paused,
// whether the byte goes on to the BIOS and which requests it raises.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "runtime/key_requests.h"
#include "runtime/keyboard_watch.h"

namespace vorni::test {
namespace {

using detail::judge_key;
using detail::KeyVerdict;

// The requests are held as plain bytes, so a row can join two of them with a bitwise or.
// Ctrl+PrtSc while paused expects echo | pause: it turns the printer echo over and ends the pause
// with one key.
constexpr uint8_t none = 0;
constexpr uint8_t echo = uint8_t(KeyRequest::printer_echo_toggle);
// This is a toggle, so its meaning depends on the run's state. Ctrl+Num Lock raises it while
// running to begin a pause, and a letter raises it while paused to end one. Ctrl+Num Lock while
// paused raises nothing and leaves the pause standing.
constexpr uint8_t pause = uint8_t(KeyRequest::pause_toggle);
constexpr uint8_t brk = uint8_t(KeyRequest::break_run);

constexpr uint8_t no_shift = 0;
constexpr uint8_t ctrl = shift_ctrl;
constexpr uint8_t ctrl_alt = shift_ctrl | shift_alt;

constexpr bool on = true; // goes on to the BIOS
constexpr bool swallowed = false;

// One byte with the two verdicts expected for it. The same byte is judged once as running and once
// as paused, so a row holds no history, and what depends on earlier bytes is left to the stream
// cases below.
struct KeyCase {
    const char* what;
    // The high bit marks a release: Alt goes down as 38h and comes up as B8h, which is 38h + 80h.
    uint8_t scan_byte;
    // The flags as they stand before the byte takes effect. Alt's press therefore comes with
    // no_shift, and its release with shift_alt still set.
    uint8_t shift_flags;
    // Makes a difference for Ctrl+Alt+Break: that key goes on to the BIOS on a network and is
    // swallowed otherwise. Plain Ctrl+Break has the same verdicts either way.
    bool network;
    KeyVerdict running;
    KeyVerdict paused;
};

// While paused, a byte is normally swallowed. The rows that still expect it to go on are Ctrl, the
// Shift keys, the E0h and E1h prefixes, FAh, FFh, and Ctrl+Alt+Break on a network. A swallowed key
// that also ends the pause carries the pause request, as the letters and Esc do; Alt and the lock
// keys are swallowed without ending it.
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

// Verdicts are compared as text so that a failed expectation prints both sides in words, for
// example "swallowed, requests 02" for a request byte of 2.
std::string verdict_text(KeyVerdict v) {
    // The longest text has 9 + 11 characters before the number, so even eight hex digits and the
    // closing zero fit in the 48 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "%s, requests %02X", v.goes_on ? "goes on" : "swallowed",
                  v.requests);
    return text;
}

TEST(KeyboardTable, EveryKindOfKeyRunningAndPaused) {
    for (const KeyCase& c : key_cases) {
        // Both expectations of a row share this trace, so a failure in either one names the key.
        SCOPED_TRACE(c.what);
        // The third argument is the paused state: false is held against the row's running verdict
        // here, and true against its paused verdict below.
        EXPECT_EQ(verdict_text(judge_key(c.scan_byte, c.shift_flags, false, c.network)),
                  verdict_text(c.running));
        EXPECT_EQ(verdict_text(judge_key(c.scan_byte, c.shift_flags, true, c.network)),
                  verdict_text(c.paused));
    }
}

TEST(KeyboardTable, LockStatesInTheShiftFlagsDoNotCount) {
    // Caps, Num and Scroll Lock being on, or Insert mode, change nothing.
    const uint8_t lock_states = 0xF0;
    // With the upper four bits set, Ctrl must still be recognised, so a test for flags exactly
    // equal to ctrl would fail here.
    EXPECT_EQ(judge_key(0x46, ctrl | lock_states, false, false), (KeyVerdict{false, brk}));
    EXPECT_EQ(judge_key(0x45, ctrl | lock_states, false, false), (KeyVerdict{false, pause}));
    // The other direction: lock bits without Ctrl must not make a combination, so 46h stays a lone
    // Scroll Lock and goes on.
    EXPECT_EQ(judge_key(0x46, lock_states, false, false), (KeyVerdict{true, none}));
}

// One byte of a stream as the BIOS stands when it comes: its shift flags and
// prefix marks, the run's state, and what the watch must do with the byte.
struct StreamByte {
    uint8_t byte;
    // The marks in force when the byte arrives, not those it causes. In the Pause key's stream E1h
    // itself comes with 0, and the 1Dh and 45h after it come with e1.
    uint8_t marks;
    uint8_t shift_flags;
    // Set by hand for each byte. The test does not carry out the requests it gets back, so a row
    // after one that ends the pause has to say false itself.
    bool paused;
    KeyVerdict verdict;
};

// The bytes of one stream go in order to a single tracker, so the verdict on a repeat or a release
// may depend on the press before it.
struct StreamCase {
    const char* what;
    std::vector<StreamByte> bytes;
};

// These are the marks the BIOS keeps after a prefix. The prefix bytes themselves are written as
// 0xE0 and 0xE1 in the rows.
constexpr uint8_t e0 = bios_mark_e0;
constexpr uint8_t e1 = bios_mark_e1;

// The rule under test is that a press is judged and its repeats and release then share its fate. A
// letter pressed while paused is swallowed and ends the pause; its repeat, now with paused false,
// would go on if judged afresh, but is swallowed without a request. This keeps the BIOS from
// getting half a key.
TEST(KeyboardKeys, EachKeyReachesTheBiosWholeOrNotAtAll) {
    const StreamCase cases[] = {
        {"the Pause key: Ctrl with Num Lock whatever the Ctrl flag; prefix and Ctrl bytes go on",
         {{0xE1, 0, no_shift, false, {on, none}},
          {0x1D, e1, no_shift, false, {on, none}},
          {0x45, e1, no_shift, false, {swallowed, pause}},
          {0xE1, 0, no_shift, false, {on, none}},
          {0x9D, e1, no_shift, false, {on, none}},
          {0xC5, e1, no_shift, false, {swallowed, none}}}},
        {"the Pause key while paused, and with Alt held",
         {{0x45, e1, no_shift, true, {swallowed, none}},
          {0xC5, e1, no_shift, true, {swallowed, none}},
          {0x45, e1, shift_alt, false, {swallowed, none}}}},
        {"after E1h a byte other than Ctrl and Num Lock is a key of its own",
         {{0x1E, e1, no_shift, false, {on, none}}, {0x9E, 0, no_shift, false, {on, none}}}},
        {"the Break key is Ctrl with Scroll Lock; its release follows its press",
         {{0x46, e0, no_shift, false, {swallowed, brk}},
          {0xC6, e0, no_shift, false, {swallowed, none}}}},
        {"Ctrl+Break whose release comes after Ctrl's: still the watch's",
         {{0x46, 0, ctrl, false, {swallowed, brk}}, {0xC6, 0, no_shift, false, {swallowed, none}}}},
        {"Ctrl+Break held while paused: the pause ends once, the repeats raise nothing",
         {{0x46, 0, ctrl, true, {swallowed, pause}},
          {0x46, 0, ctrl, false, {swallowed, none}},
          {0x46, 0, ctrl, false, {swallowed, none}},
          {0xC6, 0, ctrl, false, {swallowed, none}}}},
        {"Ctrl+Num Lock: its release too is the watch's, paused or not",
         {{0x45, 0, ctrl, false, {swallowed, pause}},
          {0xC5, 0, no_shift, true, {swallowed, none}}}},
        {"Ctrl+PrtSc held: one echo toggle; the key goes on, repeats and release with it",
         {{0x37, 0, ctrl, false, {on, echo}},
          {0x37, 0, ctrl, false, {on, none}},
          {0xB7, 0, ctrl, false, {on, none}}}},
        {"Alt pressed while running, released while paused: the release goes on",
         {{0x38, 0, no_shift, false, {on, none}},
          {0x38, 0, shift_alt, true, {on, none}},
          {0xB8, 0, shift_alt, true, {on, none}}}},
        {"Caps Lock pressed while paused, released after the pause: swallowed whole",
         {{0x3A, 0, no_shift, true, {swallowed, none}},
          {0x3A, 0, no_shift, true, {swallowed, none}},
          {0xBA, 0, no_shift, false, {swallowed, none}}}},
        {"right Alt while paused: swallowed, with its E0h prefixes going on",
         {{0xE0, 0, no_shift, true, {on, none}},
          {0x38, e0, no_shift, true, {swallowed, none}},
          {0xE0, 0, no_shift, true, {on, none}},
          {0xB8, e0, no_shift, true, {swallowed, none}}}},
        {"left and right Alt are two keys",
         {{0x38, e0, no_shift, true, {swallowed, none}},
          {0x38, 0, shift_alt, false, {on, none}},
          {0xB8, 0, shift_alt, false, {on, none}},
          {0xB8, e0, shift_alt, false, {swallowed, none}}}},
        {"a letter held while paused ends the pause once; its repeats and release are swallowed",
         {{0x1E, 0, no_shift, true, {swallowed, pause}},
          {0x1E, 0, no_shift, false, {swallowed, none}},
          {0x9E, 0, no_shift, false, {swallowed, none}}}},
        {"a letter pressed while running and released while paused: ends the pause, goes on",
         {{0x1E, 0, no_shift, false, {on, none}}, {0x9E, 0, no_shift, true, {on, pause}}}},
        {"a release whose press the watch never saw goes on",
         {{0xBA, 0, no_shift, true, {on, none}}, {0x9C, 0, no_shift, true, {on, pause}}}},
        {"the same key pressed again after its release is judged anew",
         {{0x3A, 0, no_shift, true, {swallowed, none}},
          {0xBA, 0, no_shift, true, {swallowed, none}},
          {0x3A, 0, no_shift, false, {on, none}},
          {0xBA, 0, no_shift, false, {on, none}}}},
        {"right Ctrl goes on paused or not", {{0x1D, e0, no_shift, true, {on, none}}}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tracker for each stream, since some streams end with a key still down. The second
        // one, for instance, ends on a 45h press with no release, which must not count as held in
        // the next.
        detail::KeyTracker tracker;
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            const StreamByte& b = c.bytes[i];
            // The last argument, network, is false for all streams; the network's effect is
            // covered by the key table.
            EXPECT_EQ(verdict_text(tracker.take(b.byte, b.marks, b.shift_flags, b.paused, false)),
                      verdict_text(b.verdict))
                << "byte " << i;
        }
    }
}

TEST(KeyboardKeys, AfterClearEveryKeyIsNew) {
    // Put in again after a command: a key whose release went by unseen is
    // not taken for held.
    detail::KeyTracker tracker;
    // This press is left without a release on purpose, so the tracker holds 1Eh as down when it is
    // cleared.
    EXPECT_EQ(tracker.take(0x1E, 0, no_shift, true, false), (KeyVerdict{swallowed, pause}));
    tracker.clear();
    // The pause request is what tells the two cases apart: a key still taken for held would be
    // swallowed as a repeat with no request.
    EXPECT_EQ(tracker.take(0x1E, 0, no_shift, true, false), (KeyVerdict{swallowed, pause}));
}

} // namespace
} // namespace vorni::test
