// Clears the program's state section before each run on the simulated PC,
// as the DOS start-up code clears it with the rest of .bss.
#include "core/program_state.h"

#include <cstring>

// The linker marks the bounds of a section whose name is a C identifier;
// weak, so that a program without such state still links.
extern "C" [[gnu::weak]] char __start_vorni_state[];
extern "C" [[gnu::weak]] char __stop_vorni_state[];

namespace vorni::detail {

void clear_program_state() {
    std::memset(__start_vorni_state, 0, size_t(__stop_vorni_state - __start_vorni_state));
}

} // namespace vorni::detail
