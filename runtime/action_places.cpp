#include "runtime/action_places.h"

#include <cstdint>

#include "core/program_state.h"

namespace vorni {

namespace {
// The run nests actions three deep; one nested deeper than this is reported
// at the deepest place kept.
constexpr uint8_t kept_places = 8;

VORNI_PROGRAM_STATE CodePlace places[kept_places];
} // namespace

namespace detail {
VORNI_PROGRAM_STATE uint8_t action_depth;
} // namespace detail

using detail::action_depth;

void enter_action_place(CodePlace where) {
    if (action_depth < kept_places) places[action_depth] = where;
    ++action_depth;
}

CodePlace current_action_place() {
    if (action_depth == 0) return CodePlace();
    return places[(action_depth < kept_places ? action_depth : kept_places) - 1];
}

} // namespace vorni
