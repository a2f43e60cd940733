/*
 * Saves interrupt vectors and the Ctrl-Break setting in one shared record, puts the program's own
 * in place and restores the old ones on request. Each group has a flag that is set once its values
 * are saved, and a restore without that flag does nothing. Recording belongs before any
 * installing: a second recording would save the program's own handlers as the ones found.
 */
#include "runtime/handlers.h"

#include "core/program_state.h"
#include "platform/interrupts.h"
#include "platform/process.h"

namespace vorni {

namespace {
// The vectors of the program's divide-error, overflow and critical-error
// handlers, in the order of OwnHandler.
constexpr uint8_t handled_vectors[] = {vector_divide_error, vector_overflow,
                                       vector_critical_error};
static_assert(uint8_t(OwnHandler::divide_error) == 1 && uint8_t(OwnHandler::critical_error) == 3);

struct StartVectors {
    bool ctrl_c_replaced;
    bool handlers_replaced;
    FarPointer terminate;
    FarPointer ctrl_c;
    FarPointer handled[sizeof handled_vectors];
    bool ctrl_break_recorded;
    bool ctrl_break_checking;
};
VORNI_PROGRAM_STATE StartVectors found;
} // namespace

void replace_ctrl_c_handler() {
    found.terminate = dos_get_vector(vector_terminate);
    found.ctrl_c = dos_get_vector(vector_ctrl_c);
    found.ctrl_c_replaced = true;
    dos_set_vector(vector_ctrl_c, own_handler(OwnHandler::ctrl_c));
}

void record_and_install_handlers() {
    // A loop: the compiler's unrolled three calls came out larger.
#pragma GCC unroll 0
    for (uint8_t i = 0; i < sizeof handled_vectors; ++i)
        found.handled[i] = dos_get_vector(handled_vectors[i]);
    // Set only when the whole array is filled, because restore_start_vectors writes the array back
    // on the strength of this flag.
    found.handlers_replaced = true;
    install_own_handlers();
}

void install_own_handlers() {
    // Entry i belongs to OwnHandler i + 1: 0 gives divide_error (1) and 2 gives critical_error
    // (3). The record stays untouched, so this can be repeated.
    for (uint8_t i = 0; i < sizeof handled_vectors; ++i)
        dos_set_vector(handled_vectors[i], own_handler(OwnHandler(i + 1)));
}

void restore_start_vectors() {
    if (!found.handlers_replaced) return;
    for (uint8_t i = 0; i < sizeof handled_vectors; ++i)
        dos_set_vector(handled_vectors[i], found.handled[i]);
}

void restore_process_vectors() {
    if (!found.ctrl_c_replaced) return;
    dos_set_vector(vector_terminate, found.terminate);
    dos_set_vector(vector_ctrl_c, found.ctrl_c);
}

void record_ctrl_break_and_switch_off() {
    found.ctrl_break_checking = dos_ctrl_break_checking();
    found.ctrl_break_recorded = true;
    dos_set_ctrl_break_checking(false);
}

void restore_ctrl_break() {
    if (found.ctrl_break_recorded) dos_set_ctrl_break_checking(found.ctrl_break_checking);
}

} // namespace vorni
