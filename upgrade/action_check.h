#pragma once
// The check made before every elementary action of the run: it acts on what
// the keyboard watch has seen (pause, printer echo, break) and keeps the
// place of the action under way, which every failure stop reports as its
// location.
#include <utility>

#include "core/code_place.h"

namespace vorni {

// The check before the action at `where`, which becomes the place of the
// action under way until end_action.
void begin_action(CodePlace where);
// The action begun last has ended: the action it ran inside is again the
// one under way.
void end_action();

// Runs one elementary action after its check; every action goes through it.
// While it runs, a failure is reported at `where`, its call site; once it
// has returned, at the place of the action it ran inside.
template <class Action>
decltype(auto) act(Action&& action,
                   CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE())) {
    begin_action(where);
    struct Ended {
        ~Ended() { end_action(); }
    } ended;
    return std::forward<Action>(action)();
}

// The place of the action under way: the location of a failure.
CodePlace current_action_place();

} // namespace vorni
