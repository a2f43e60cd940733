#pragma once
// The check made before every elementary action of the run: it acts on what
// the keyboard watch has seen (pause, printer echo, break) and keeps the
// place of the action under way, which every failure stop reports as its
// location.
#include <utility>

#include "core/code_place.h"
#include "runtime/action_places.h"

namespace vorni {

// The check before the action at `where`, which becomes the place of the
// action under way until it ends (action_places.h).
void begin_action(CodePlace where);

// Runs one elementary action after its check; every action goes through it.
// While it runs, a failure is reported at `where`, its call site; once it
// has returned, at the place of the action it ran inside.
template <class Action>
decltype(auto) act(Action&& action,
                   CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE())) {
    begin_action(where);
    // Inline at each action: shared, it became a call of its own.
    struct Ended {
        [[gnu::always_inline]] ~Ended() { leave_action_place(); }
    } ended;
    return std::forward<Action>(action)();
}

// Runs, after its check, an action that never returns: one that ends the
// run (the hand-off, or the steps that end in it).
template <class Action>
[[noreturn]] void act_last(Action&& action,
                           CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE())) {
    begin_action(where);
    std::forward<Action>(action)();
    __builtin_unreachable();
}

} // namespace vorni
