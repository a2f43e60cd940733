#pragma once
// The program's hold on DOS's interrupt vectors and Ctrl-Break checking: what
// was found at start, the program's own handlers, and putting things back.

namespace vorni {

// Records the terminate-address (22h) and Ctrl+C (23h) vectors found at
// start and replaces the Ctrl+C handler by one that does nothing.
void replace_ctrl_c_handler();
// Records the divide-error, overflow and critical-error vectors found at
// start and puts in the program's own handlers.
void record_and_install_handlers();
// Puts the program's own divide-error, overflow and critical-error handlers
// in again (after a command).
void install_own_handlers();
// Puts back the divide-error, overflow and critical-error vectors found at
// start, if the program had replaced them.
void restore_start_vectors();
// Puts back the terminate-address and Ctrl+C vectors found at start (the
// hand-off; at any other end DOS restores both when the process ends). Each
// command run as a child leaves 22h at the return address inside this
// program.
void restore_process_vectors();

// Records DOS's Ctrl-Break checking setting and switches checking off.
void record_ctrl_break_and_switch_off();
// Sets Ctrl-Break checking back to the recorded setting, if recorded.
void restore_ctrl_break();

} // namespace vorni
