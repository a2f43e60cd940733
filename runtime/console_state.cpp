/*
 * Asks DOS about the two standard handles and keeps the answers, so note_console_state must run
 * before either query is used.
 */
#include "runtime/console_state.h"

#include "core/program_state.h"
#include "platform/files.h"

namespace vorni {

namespace {
struct ConsoleState {
    bool input_is_console;
    bool output_is_console;
};
VORNI_PROGRAM_STATE ConsoleState state;

// For a disk file the low bits of the device word hold a drive number, so the character-device bit
// is tested too.
bool is_console(FileHandle handle, uint16_t console_bit) {
    DosResult<uint16_t> info = dos_device_info(handle);
    return info.ok() && (info.value & device_is_character) && (info.value & console_bit);
}
} // namespace

bool standard_input_is_console() {
    return state.input_is_console;
}
bool standard_output_is_console() {
    return state.output_is_console;
}

void note_console_state() {
    state.input_is_console = is_console(standard_input, device_console_input);
    state.output_is_console = is_console(standard_output, device_console_output);
}

} // namespace vorni
