#pragma once
// The stops besides the failure stop (core/failure_stop.h), which ends the
// run the same way: each ends the process through the close-down.
#include "core/failure_stop.h"

namespace vorni {

// Discards waiting keys, writes "*Break*" at the cursor and ends the process
// with exit code 0 after the close-down with its key prompt.
[[noreturn]] void break_stop();

// Ends the program during start-up: the message's text alone, then what has
// been taken so far given back (release_all) and exit code 0.
[[noreturn]] void end_start_up(Message message);

} // namespace vorni
