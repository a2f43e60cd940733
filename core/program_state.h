#pragma once
// Every piece of the program's mutable state is declared with
// VORNI_PROGRAM_STATE and starts as all-zero bytes: on DOS the start-up code
// clears this section with the rest of .bss; on the simulated PC the runner
// clears it before each run, so no state survives from one run to the next.
// Such variables therefore take no initialiser but zero.
#define VORNI_PROGRAM_STATE [[gnu::section("vorni_state")]]

namespace vorni::detail {
// Clears the section (simulated PC only; the DOS start-up code does it itself).
void clear_program_state();
} // namespace vorni::detail
