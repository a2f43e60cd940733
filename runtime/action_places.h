#pragma once
// The places of the actions under way, as the action check enters and leaves
// them: the place of the innermost one is the location that every failure
// stop reports.
#include "core/code_place.h"

namespace vorni {

// An action at `where` has begun inside the ones under way.
void enter_action_place(CodePlace where);
// The action begun last has ended: the one it ran inside is again the action
// under way.
void leave_action_place();

// The place of the action under way; an empty place when none is.
CodePlace current_action_place();

} // namespace vorni
