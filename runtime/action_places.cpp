#include "runtime/action_places.h"

#include <cstdint>

#include "core/program_state.h"

namespace vorni {

namespace {
// The run nests actions three deep; one nested deeper than this is reported
// at the deepest place kept.
constexpr uint8_t kept_places = 8;

struct PlaceStack {
    uint8_t depth; // actions under way
    CodePlace places[kept_places];
};
VORNI_PROGRAM_STATE PlaceStack stack;
} // namespace

void enter_action_place(CodePlace where) {
    if (stack.depth < kept_places) stack.places[stack.depth] = where;
    ++stack.depth;
}

void leave_action_place() {
    --stack.depth;
}

CodePlace current_action_place() {
    if (stack.depth == 0) return CodePlace();
    return stack.places[(stack.depth < kept_places ? stack.depth : kept_places) - 1];
}

} // namespace vorni
