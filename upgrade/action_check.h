#pragma once
// The check made before every elementary action of the run: it acts on what
// the keyboard watch has seen (pause, printer echo, break) and remembers the
// place of the action under way, which a critical error reports as its
// location.
#include <utility>

#include "core/code_place.h"

namespace vorni {

void action_check(CodePlace where = CodePlace::here());

// Runs one elementary action after its check; every action goes through it.
template <class Action>
decltype(auto) act(Action&& action, CodePlace where = CodePlace::here()) {
    action_check(where);
    return std::forward<Action>(action)();
}

// The place of the action under way (the last action_check).
CodePlace current_action_place();

} // namespace vorni
