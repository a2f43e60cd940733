/*
 * Passes each keyboard byte to KeyTracker::take, which remembers for every key whether it is down
 * and whether its press was swallowed, and asks judge_key where that record does not settle the
 * verdict. on_keyboard_byte then raises the verdict's requests and returns whether the byte goes
 * on. The other functions move the handler in and out of one vector, chosen at the first put in
 * and kept from then on.
 */
#include "runtime/keyboard_watch.h"

#include "core/program_state.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "runtime/key_requests.h"

namespace vorni {

namespace {
namespace scan {
constexpr uint8_t released = 0x80;
// The same bit as released, with another meaning: bit 7 of the scan byte is stripped first, so 1Dh
// after E0h can take place 9Dh.
constexpr uint8_t extended = 0x80; // a key's place in KeyTracker after E0h
constexpr uint8_t ctrl = 0x1D;
constexpr uint8_t left_shift = 0x2A;
constexpr uint8_t right_shift = 0x36;
constexpr uint8_t prt_sc = 0x37;
constexpr uint8_t alt = 0x38;
constexpr uint8_t caps_lock = 0x3A;
constexpr uint8_t num_lock = 0x45;    // with Ctrl: the Pause key
constexpr uint8_t scroll_lock = 0x46; // with Ctrl: Break
constexpr uint8_t insert = 0x52;
} // namespace scan

struct WatchState {
    bool enabled;
    bool in;
    bool network_present;
    KeyboardHook hook;
    uint8_t vector;   // the hook's vector number; 0 until the hook is chosen
    FarPointer found; // the vector found when the watch was put in
    detail::KeyTracker keys;
};
VORNI_PROGRAM_STATE WatchState watch;

constexpr uint8_t bit(KeyRequest request) {
    return static_cast<uint8_t>(request);
}

// Inline: the tracker tests it, then the key table it calls, which the
// compiler then folds into one test.
[[gnu::always_inline]] inline bool is_no_key(uint8_t byte) {
    return byte == 0xE0 || byte == 0xE1 || byte == 0x00 || byte == 0xFA || byte == 0xFE ||
           byte == 0xFF;
}

uint8_t hook_vector(KeyboardHook hook) {
    return hook == KeyboardHook::intercept ? vector_keyboard_intercept : vector_keyboard_interrupt;
}

KeyboardHook choose_hook() {
    const DosVersion version = dos_version();
    // 3.30 has minor number 30, so it passes and 3.20 does not; from major number 4 on the minor
    // number no longer counts.
    const bool dos_330_or_later = version.major > 3 || (version.major == 3 && version.minor >= 30);
    if (dos_330_or_later && (bios_feature_byte_1() & feature_calls_keyboard_intercept))
        return KeyboardHook::intercept;
    return KeyboardHook::interrupt;
}
} // namespace

namespace detail {

KeyVerdict judge_key(uint8_t scan_byte, uint8_t shift_flags, bool paused, bool network_present) {
    if (is_no_key(scan_byte)) return KeyVerdict{true, 0};

    const uint8_t key = scan_byte & 0x7F;
    // Any other key ends a pause, and is swallowed while paused.
    const uint8_t pause = paused ? bit(KeyRequest::pause_toggle) : 0;
    if (!(scan_byte & scan::released) && (shift_flags & shift_ctrl)) {
        const bool alt = shift_flags & shift_alt;
        if (key == scan::scroll_lock) {
            // With Alt held as well this is no break: the byte goes on only if a network is
            // present, and nothing is raised, even while paused.
            if (alt) return KeyVerdict{network_present, 0};
            // While paused this only ends the pause; it takes a further press to break the run.
            return KeyVerdict{false, paused ? pause : bit(KeyRequest::break_run)};
        }
        // Swallowed in every case. While paused it raises nothing, so a second press of Pause does
        // not end the pause.
        if (key == scan::num_lock)
            return KeyVerdict{false, alt || paused ? uint8_t(0) : bit(KeyRequest::pause_toggle)};
        // While paused both bits are raised, 01h | 02h = 03h, so one press switches the echo and
        // ends the pause.
        if (key == scan::prt_sc)
            return KeyVerdict{!paused, uint8_t(bit(KeyRequest::printer_echo_toggle) | pause)};
    }
    switch (key) {
    // These go on even while paused, so that the BIOS shift flags, which the Ctrl test above
    // reads, keep following the keys.
    case scan::ctrl:
    case scan::left_shift:
    case scan::right_shift: return KeyVerdict{true, 0};
    // Swallowed while paused, but without ending the pause.
    case scan::insert:
    case scan::caps_lock:
    case scan::num_lock:
    case scan::scroll_lock:
    case scan::alt: return KeyVerdict{!paused, 0};
    // Releases come here too: while paused, letting go of an ordinary key ends the pause.
    default: return KeyVerdict{!paused, pause};
    }
}

// Four keys share a byte. Key 46h lies in byte 11h at shift 4, so only bits 4 and 5 are replaced
// and its three neighbours keep theirs.
void KeyTracker::set_state(uint8_t key, uint8_t bits) {
    uint8_t& byte = states_[key >> 2];
    const uint8_t shift = uint8_t((key & 3) * 2);
    byte = uint8_t((byte & ~(3 << shift)) | bits << shift);
}

// A key not down has no swallowed bit that counts: forgetting both is the same.
void KeyTracker::clear() {
    for (uint8_t& byte : states_) byte = 0;
}

KeyVerdict KeyTracker::take(uint8_t scan_byte, uint8_t prefix_marks, uint8_t shift_flags,
                            bool paused, bool network_present) {
    // Tested before bit 7 is stripped, or FAh would be tracked as the release of key 7Ah.
    if (is_no_key(scan_byte)) return KeyVerdict{true, 0};
    const uint8_t key = scan_byte & 0x7F;
    const bool press = !(scan_byte & scan::released);
    // The Pause key's 45h is judged as Ctrl+Num Lock and is no key to track.
    bool pause_key = false;
    if (prefix_marks & bios_mark_e1) {
        if (key == scan::ctrl) return KeyVerdict{true, 0};
        if (key == scan::num_lock) {
            if (!press) return KeyVerdict{false, 0};
            pause_key = true;
        }
    }
    const bool after_e0 = prefix_marks & bios_mark_e0;
    if (pause_key || (after_e0 && key == scan::scroll_lock)) shift_flags |= shift_ctrl;
    const uint8_t place = after_e0 ? uint8_t(key | scan::extended) : key;
    const uint8_t was = state(place);
    const bool down = was & key_down;
    // Without this, holding Ctrl+PrtSc would switch the echo at every typematic repeat.
    if (!pause_key && press && down) return KeyVerdict{!(was & key_swallowed), 0};
    KeyVerdict verdict = judge_key(scan_byte, shift_flags, paused, network_present);
    if (pause_key) return verdict;
    if (press) {
        set_state(place, uint8_t(key_down | (verdict.goes_on ? 0 : key_swallowed)));
    } else {
        // Replaces the table's answer but keeps its requests. A key pressed before a pause and
        // released during it has state 1, so its release goes on although the table would swallow
        // it; otherwise the BIOS would never see the key come up. Only state 3, down and
        // swallowed, holds the release back.
        verdict.goes_on = was != (key_down | key_swallowed);
        set_state(place, 0);
    }
    return verdict;
}

} // namespace detail

bool on_keyboard_byte(uint8_t scan_byte) {
    const detail::KeyVerdict verdict = watch.keys.take(
        scan_byte, bios_prefix_marks(), bios_shift_flags(), run_paused(), watch.network_present);
    if (!verdict.goes_on) clear_bios_prefix_marks();
    raise_key_requests(verdict.requests);
    return verdict.goes_on;
}

void enable_keyboard_watch() {
    if (dos_version().major >= 3) watch.network_present = network_installed();
    watch.enabled = true;
}

void put_in_keyboard_watch_if_enabled() {
    if (watch.enabled && !watch.in) put_in_keyboard_watch();
}

bool keyboard_watch_in() {
    return watch.in;
}

void put_in_keyboard_watch() {
    if (watch.in) return;
    if (watch.vector == 0) {
        watch.hook = choose_hook();
        watch.vector = hook_vector(watch.hook);
    }
    // Cleared before the vector is set, because the handler may use the tracker as soon as it is
    // in.
    watch.keys.clear();
    // Read anew at each put in, since the vector may have changed while the watch was out.
    watch.found = dos_get_vector(watch.vector);
    dos_set_vector(watch.vector, own_keyboard_handler(watch.hook, watch.found));
    watch.in = true;
}

void take_out_keyboard_watch() {
    if (!watch.in) return;
    dos_set_vector(watch.vector, watch.found);
    watch.in = false;
}

void end_keyboard_watch() {
    // put_in_keyboard_watch_if_enabled tests this flag; put_in_keyboard_watch does not.
    watch.enabled = false;
    take_out_keyboard_watch();
}

} // namespace vorni
