#pragma once
// The keyboard hardware and the BIOS keyboard interrupt of the simulated PC:
// scan code bytes fed on a script, each key delivered as the real machine
// would, through the handler in the keyboard interrupt (INT 09h) or, when
// the BIOS calls it, the keyboard intercept (INT 15h AH=4Fh). The bytes that
// reach the BIOS go to its keyboard interrupt (KeyboardBios), which moves its
// shift flags and puts the keys into the keyboard buffer (the KeyBuffer's
// typed-ahead keys).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/sim/hardware/keyboard_bios.h"

namespace vorni::sim {

class Machine;

// Scan code bytes of the key combinations the tests type, as a keyboard
// sends them: as DOSBox hands them on for xdotool's keys (ctrl+Scroll_Lock,
// Pause, ctrl+Pause, ...) and qemu for its monitor's (ctrl-pause: the Break
// key; ctrl-print), as tests/dos/key_scripts.*.txt recorded them.
namespace keys {
using Bytes = std::vector<uint8_t>;
inline const Bytes ctrl_break = {0x1D, 0x46, 0x9D, 0xC6};
inline const Bytes ctrl_break_key = {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D};
inline const Bytes ctrl_alt_break = {0x1D, 0x38, 0x46, 0xC6, 0xB8, 0x9D};
inline const Bytes pause = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
inline const Bytes ctrl_pause = {0x1D, 0xE1, 0x1D, 0x45, 0x9D, 0xE1, 0x9D, 0xC5};
inline const Bytes ctrl_num_lock = {0x1D, 0x45, 0x9D, 0xC5};
inline const Bytes ctrl_prt_sc = {0x1D, 0x37, 0x9D, 0xB7};
inline const Bytes ctrl_prt_sc_key = {0x1D, 0xE0, 0x37, 0xE0, 0xB7, 0x9D};
inline const Bytes ctrl_c = {0x1D, 0x2E, 0xAE, 0x9D};
inline const Bytes letter_a = {0x1E, 0x9E};
inline const Bytes letter_n = {0x31, 0xB1};
inline const Bytes letter_y = {0x15, 0x95};
inline const Bytes space = {0x39, 0xB9};
inline const Bytes left_shift = {0x2A, 0xAA};
inline const Bytes caps_lock = {0x3A, 0xBA};
inline const Bytes num_lock = {0x45, 0xC5};
inline const Bytes scroll_lock = {0x46, 0xC6};
inline const Bytes insert = {0xE0, 0x52, 0xE0, 0xD2};
inline const Bytes alt = {0x38, 0xB8};
inline const Bytes right_alt = {0xE0, 0x38, 0xE0, 0xB8};
inline const Bytes ctrl = {0x1D, 0x9D};
inline const Bytes right_ctrl = {0xE0, 0x1D, 0xE0, 0x9D};

// The combinations above by the names a command line gives them
// ("ctrl+break", "pause", "a", ...); nothing for an unknown name.
std::optional<Bytes> named(std::string_view name);
// Those names, for a help text.
std::string names();
} // namespace keys

class KeyboardController {
  public:
    // --- the script -------------------------------------------------------
    // The key's bytes arrive just before action check `check` (from 1).
    void type_before_check(unsigned check, keys::Bytes bytes);
    // The bytes arrive at the first action check once the clock has moved
    // `ticks` timer ticks since it was set.
    void type_after_ticks(uint64_t ticks, keys::Bytes bytes);
    // The bytes arrive while the run is held by a pause, in script order.
    void type_while_paused(keys::Bytes bytes);
    // The bytes arrive while the `command`th program that the run starts
    // (from 1) runs, the command interpreter of a command line for one.
    void type_during_command(unsigned command, keys::Bytes bytes);

    // --- the BIOS of this machine -----------------------------------------
    // Whether the BIOS keyboard interrupt calls INT 15h AH=4Fh (feature byte
    // 1, bit 4); on by default, as on the machines DOSBox emulates.
    void set_bios_calls_intercept(bool calls) { calls_intercept_ = calls; }
    bool bios_calls_intercept() const { return calls_intercept_; }
    void set_network_installed(bool installed) { network_installed_ = installed; }
    bool network_installed() const { return network_installed_; }
    // Which BIOS's keyboard interrupt the machine has (DOSBox's by default);
    // set before the run.
    void set_bios_kind(BiosKind kind) { bios_ = KeyboardBios(kind); }
    const KeyboardBios& bios() const { return bios_; }
    uint8_t shift_flags() const { return bios_.flags_17(); }
    uint8_t prefix_marks() const { return bios_.flags_96() & (bios_mark_e1 | bios_mark_e0); }
    void clear_prefix_marks() {
        bios_.set_flags_96(uint8_t(bios_.flags_96() & ~(bios_mark_e1 | bios_mark_e0)));
    }

    // --- what tests inspect -------------------------------------------------
    // Every byte delivered, and those of them that reached the BIOS.
    const keys::Bytes& delivered() const { return delivered_; }
    const keys::Bytes& reached_bios() const { return reached_bios_; }
    unsigned check_points() const { return check_points_; }
    // The number of trace lines written before each action check, by check:
    // where a run stopped at that check has to leave off.
    const std::vector<size_t>& trace_before_check() const { return trace_before_check_; }
    // Counts the action checks from nothing again (Machine::forget_runs).
    void forget_check_points() {
        check_points_ = 0;
        trace_before_check_.clear();
    }
    size_t events_left() const { return events_.size(); }

    // --- for the backend ------------------------------------------------------
    // The program's handler address for each hook, and the vector it passes
    // the keys that go on to.
    static FarPointer handler_address(bool intercept, uint16_t program_segment);
    void set_chain(FarPointer next) { chain_ = next; }
    void check_point(Machine& machine);
    void idle(Machine& machine);
    // A program started by the run (INT 21h AX=4B00h) begins.
    void program_started(Machine& machine);

    // Turns of the paused wait with no key left to come before the sim gives
    // up on the run (a test that pauses must type the key that ends it).
    static constexpr unsigned idle_limit = 100000;

  private:
    enum class Trigger : uint8_t { before_check, after_ticks, while_paused, during_command };
    enum class Moment : uint8_t { check, idle, command };
    struct Event {
        Trigger trigger;
        uint64_t at;
        keys::Bytes bytes;
    };
    bool due(const Event& event, Machine& machine, Moment moment) const;
    void deliver_due(Machine& machine, Moment moment);
    void deliver_event(Machine& machine, const Event& event);
    void deliver(Machine& machine, uint8_t byte);

    std::deque<Event> events_;
    bool calls_intercept_ = true;
    bool network_installed_ = false;
    KeyboardBios bios_;
    FarPointer chain_{};
    keys::Bytes delivered_;
    keys::Bytes reached_bios_;
    unsigned check_points_ = 0;
    unsigned programs_started_ = 0;
    std::vector<size_t> trace_before_check_;
    unsigned idle_turns_ = 0;
};

} // namespace vorni::sim
