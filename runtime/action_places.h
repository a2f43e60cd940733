#pragma once
// The places of the actions under way, as the action check enters and leaves
// them: the place of the innermost one is the location that every failure
// stop reports.
#include <cstdint>

#include "core/code_place.h"

namespace vorni {

// An action at `where` has begun inside the ones under way.
void enter_action_place(CodePlace where);
namespace detail {
// The number of actions under way.
extern uint8_t action_depth;
} // namespace detail

// The action begun last has ended: the one it ran inside is again the action
// under way. Inline, as its one instruction is smaller than a call.
[[gnu::always_inline]] inline void leave_action_place() {
    --detail::action_depth;
}

// The place of the action under way; an empty place when none is.
CodePlace current_action_place();

} // namespace vorni
