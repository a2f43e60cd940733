#include "install/run_command.h"

#include "core/bytes.h"
#include "core/failure_stop.h"
#include "install/command_words.h"
#include "install/interpreter_path.h"
#include "runtime/handlers.h"
#include "runtime/keyboard_watch.h"
#include "runtime/memory_block.h"
#include "screen/screen.h"

namespace vorni {

namespace {
constexpr uint8_t carriage_return = 0x0D;

// Hands the machine to the interpreter, in this order: memory, the user's
// Ctrl-Break setting, DOS's vectors, the keyboard, the system cursor.
// Returns whether the keyboard watch was in.
bool suspend() {
    give_back_free_memory();
    restore_ctrl_break();
    restore_start_vectors();
    bool watch_was_in = keyboard_watch_in();
    take_out_keyboard_watch();
    release_screen();
    return watch_was_in;
}

// Takes the machine back: the keyboard watch if it was in, the print
// position where the interpreter left the cursor, the program's handlers,
// Ctrl-Break checking off again (the user's setting read anew), then the
// memory.
void resume(bool watch_was_in) {
    if (watch_was_in) put_in_keyboard_watch();
    reclaim_screen();
    install_own_handlers();
    record_ctrl_break_and_switch_off();
    take_back_memory();
}
} // namespace

namespace detail {
CommandTail command_tail(Text line) {
    CommandTail tail{};
    uint8_t length = 0;
    if (!line.empty()) {
        copy_bytes(tail.bytes + 1, "/C ", 3);
        copy_bytes(tail.bytes + 4, line.data(), line.size());
        length = static_cast<uint8_t>(line.size() + 3);
    }
    tail.bytes[0] = length;
    tail.bytes[1 + length] = carriage_return;
    return tail;
}
} // namespace detail

void require_command_line_fits(Text line) {
    if (line.size() > command_line_limit) failure_stop(Message::illegal_function_call);
}

void run_command(Text line) {
    require_command_line_fits(line);
    CommandTail tail = detail::command_tail(line);
    InterpreterPath interpreter = interpreter_path();
    Word command = next_word(line.data(), line.size(), 0);
    ControlBlocks blocks;
    parse_control_blocks(line.data(), line.size(),
                         static_cast<uint16_t>(command.start + command.length), blocks);

    bool watch_was_in = suspend();
    DosStatus started = dos_execute(interpreter.name, tail, blocks.first, blocks.second);
    resume(watch_was_in);

    if (started.error == DosError::not_enough_memory) failure_stop(Message::out_of_memory);
    if (!started.ok()) failure_stop(Message::illegal_function_call);
}

} // namespace vorni
