#pragma once
// What the screen tests look at on the simulated VGA: which text cells of
// the 80x30 grid of the graphics screen hold ink of the text colour.
#include <functional>

#include "core/text.h"
#include "platform/sim/machine.h"
#include "runtime/console_state.h"
#include "screen/fade.h"
#include "upgrade/release.h"

namespace vorni::test {

// Row and column count from 1, as the print position does.
inline bool cell_inked(const sim::Vga& vga, int row, int column) {
    for (int y = (row - 1) * 16; y < row * 16; ++y)
        for (int x = (column - 1) * 8; x < column * 8; ++x)
            if (vga.pixel(x, y) == 15) return true;
    return false;
}

// Runs `steps` as the process on `machine`, with the console state noted
// as start-up notes it.
inline sim::RunResult run_screen_steps(sim::Machine& machine, const std::function<void()>& steps) {
    return machine.run_function([&] {
        note_console_state();
        steps();
    });
}

// The fade-in as the run has it: with the release's start message.
inline void fade_in_to_start_message() {
    fade_in(text(release::start_message));
}

} // namespace vorni::test
