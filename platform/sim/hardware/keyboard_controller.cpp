#include "platform/sim/hardware/keyboard_controller.h"

#include <stdexcept>
#include <string>

#include "platform/keyboard.h"
#include "platform/sim/machine.h"

namespace vorni::sim {

namespace {
struct NamedKey {
    std::string_view name;
    const keys::Bytes& bytes;
};
const NamedKey named_keys[] = {
    {"ctrl+break", keys::ctrl_break},
    {"ctrl+break-key", keys::ctrl_break_key},
    {"ctrl+alt+break", keys::ctrl_alt_break},
    {"pause", keys::pause},
    {"ctrl+pause", keys::ctrl_pause},
    {"ctrl+numlock", keys::ctrl_num_lock},
    {"ctrl+prtsc", keys::ctrl_prt_sc},
    {"ctrl+prtsc-key", keys::ctrl_prt_sc_key},
    {"ctrl+c", keys::ctrl_c},
    {"a", keys::letter_a},
    {"n", keys::letter_n},
    {"y", keys::letter_y},
    {"space", keys::space},
    {"shift", keys::left_shift},
    {"capslock", keys::caps_lock},
    {"numlock", keys::num_lock},
    {"scrolllock", keys::scroll_lock},
    {"ins", keys::insert},
    {"alt", keys::alt},
    {"right-alt", keys::right_alt},
    {"ctrl", keys::ctrl},
    {"right-ctrl", keys::right_ctrl},
};
} // namespace

namespace keys {
std::optional<Bytes> named(std::string_view name) {
    for (const NamedKey& key : named_keys)
        if (key.name == name) return key.bytes;
    return std::nullopt;
}

std::string names() {
    std::string text;
    for (const NamedKey& key : named_keys)
        text += (text.empty() ? "" : ", ") + std::string(key.name);
    return text;
}
} // namespace keys

void KeyboardController::type_before_check(unsigned check, keys::Bytes bytes) {
    events_.push_back(Event{Trigger::before_check, check, std::move(bytes)});
}

void KeyboardController::type_after_ticks(uint64_t ticks, keys::Bytes bytes) {
    events_.push_back(Event{Trigger::after_ticks, ticks, std::move(bytes)});
}

void KeyboardController::type_while_paused(keys::Bytes bytes) {
    events_.push_back(Event{Trigger::while_paused, 0, std::move(bytes)});
}

FarPointer KeyboardController::handler_address(bool intercept, uint16_t program_segment) {
    // In the program's code segment, apart from its other handlers.
    return FarPointer{uint16_t(intercept ? 0x0300 : 0x0320), program_segment};
}

void KeyboardController::type_during_command(unsigned command, keys::Bytes bytes) {
    events_.push_back(Event{Trigger::during_command, command, std::move(bytes)});
}

bool KeyboardController::due(const Event& event, Machine& machine, Moment moment) const {
    switch (event.trigger) {
    case Trigger::before_check: return moment == Moment::check && check_points_ >= event.at;
    case Trigger::after_ticks:
        return moment == Moment::check &&
               machine.clock().elapsed_counts() / Clock::counts_per_tick >= event.at;
    case Trigger::while_paused: return moment == Moment::idle;
    case Trigger::during_command: return moment == Moment::command && programs_started_ >= event.at;
    }
    return false;
}

// Delivers the events due now, in script order; while paused one key per
// turn of the wait, so that each has its own chance to end the pause.
void KeyboardController::deliver_due(Machine& machine, Moment moment) {
    while (!events_.empty() && due(events_.front(), machine, moment)) {
        const Event event = events_.front();
        events_.pop_front();
        deliver_event(machine, event);
        if (moment == Moment::idle) return;
    }
}

// One event's bytes. While the BIOS holds the machine inside the keyboard
// interrupt (its own pause) the program cannot go on: the keys still to come
// arrive there, whatever they wait for, until one ends the hold.
void KeyboardController::deliver_event(Machine& machine, const Event& event) {
    for (uint8_t byte : event.bytes) deliver(machine, byte);
    while (bios_.holding()) {
        if (events_.empty())
            throw std::runtime_error("the machine hangs in the BIOS's keyboard interrupt, held by "
                                     "the Pause key, and no key is left to end the hold");
        const Event next = events_.front();
        events_.pop_front();
        for (uint8_t byte : next.bytes) deliver(machine, byte);
    }
}

void KeyboardController::check_point(Machine& machine) {
    ++check_points_;
    trace_before_check_.push_back(machine.trace().lines().size());
    deliver_due(machine, Moment::check);
}

void KeyboardController::idle(Machine& machine) {
    const size_t waiting = events_.size();
    deliver_due(machine, Moment::idle);
    if (events_.size() != waiting) {
        idle_turns_ = 0;
        return;
    }
    if (++idle_turns_ > idle_limit)
        throw std::runtime_error("the run is paused and no key is left to end the pause");
}

void KeyboardController::program_started(Machine& machine) {
    ++programs_started_;
    deliver_due(machine, Moment::command);
}

// The keyboard interrupt: the program's hook in INT 09h sees the byte first;
// otherwise the BIOS's own handler reads it and, when it is built to, asks
// the intercept in INT 15h, which may be the program's.
void KeyboardController::deliver(Machine& machine, uint8_t byte) {
    delivered_.push_back(byte);
    const uint16_t segment = machine.memory().program_segment();
    std::optional<uint8_t> hooked;
    if (machine.vector(vector_keyboard_interrupt) == handler_address(false, segment))
        hooked = vector_keyboard_interrupt;
    else if (calls_intercept_ &&
             machine.vector(vector_keyboard_intercept) == handler_address(true, segment))
        hooked = vector_keyboard_intercept;
    if (hooked) {
        if (!on_keyboard_byte(byte)) return;
        // The key goes on to the handler found in the vector when the watch
        // went in: here that is always the BIOS's own.
        if (!(chain_ == Machine::default_vector(*hooked)))
            throw std::logic_error("the keyboard handler passes keys to a handler that is not "
                                   "the one its vector held");
    }
    reached_bios_.push_back(byte);
    bios_.take(byte, machine.key_buffer());
}

} // namespace vorni::sim
