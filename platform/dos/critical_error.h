#pragma once
// The program's critical-error handler (INT 24h) and what it leaves for the
// register-call helper.

namespace vorni::dos {

// Entry of the INT 24h handler: records the error, drops DOS's frame and
// returns straight to the instruction after the program's INT 21h with the
// registers it had there.
extern "C" void vorni_critical_error_entry();

} // namespace vorni::dos
