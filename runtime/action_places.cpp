#include "runtime/action_places.h"

#include <cstdint>

#include "core/program_state.h"

namespace vorni {

namespace {
// The run nests actions three deep; one nested deeper than this is reported
// at the deepest place kept.
constexpr uint8_t kept_places = 8;

// The place of the action at depth d is at d; at 0 stays the empty place of
// no action under way.
VORNI_PROGRAM_STATE CodePlace places[kept_places + 1];
} // namespace

namespace detail {
VORNI_PROGRAM_STATE uint8_t action_depth;
} // namespace detail

using detail::action_depth;

void enter_action_place(CodePlace where) {
    if (++action_depth <= kept_places) places[action_depth] = where;
}

CodePlace current_action_place() {
    return places[action_depth < kept_places ? action_depth : kept_places];
}

} // namespace vorni
