#pragma once
// The one way every end of the program goes: the failure stop, the break stop
// and the close-down that both of them and the hand-off use.
#include <cstdint>

#include "upgrade/messages.h"

namespace vorni {

// Reports `message` at the place of the action under way (action_check.h),
// the call site of the operation that failed, and ends the process with exit
// code 255 through close_down. The memory-chain conditions are reported as
// their text alone, without prompt or screen restore.
[[noreturn]] void failure_stop(Message message);

// Discards waiting keys, writes "*Break*" at the cursor and ends the process
// with exit code 0 through close_down.
[[noreturn]] void break_stop();

// Ends the program during start-up: the message's text alone, nothing else
// done, exit code 0.
[[noreturn]] void end_start_up(Message message);

enum class EndKind : uint8_t { failure_stop, break_stop, memory_chain_stop, hand_off };

// Closes every open text file, shows the key prompt after a stop (only when
// standard input and output are both the console), restores the screen, takes
// the keyboard watch out, puts back DOS's Ctrl-Break setting and the vectors
// found at start. After a stop it ends the process with `exit_code`; for the
// hand-off it returns.
void close_down(EndKind kind, uint8_t exit_code = 0);

} // namespace vorni
