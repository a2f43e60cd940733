#include "runtime/handlers.h"

#include "core/program_state.h"
#include "platform/interrupts.h"
#include "platform/process.h"

namespace vorni {

namespace {
struct StartVectors {
    bool ctrl_c_replaced;
    bool handlers_replaced;
    FarPointer terminate;
    FarPointer ctrl_c;
    FarPointer divide_error;
    FarPointer overflow;
    FarPointer critical_error;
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
    found.divide_error = dos_get_vector(vector_divide_error);
    found.overflow = dos_get_vector(vector_overflow);
    found.critical_error = dos_get_vector(vector_critical_error);
    found.handlers_replaced = true;
    install_own_handlers();
}

void install_own_handlers() {
    dos_set_vector(vector_divide_error, own_handler(OwnHandler::divide_error));
    dos_set_vector(vector_overflow, own_handler(OwnHandler::overflow));
    dos_set_vector(vector_critical_error, own_handler(OwnHandler::critical_error));
}

void restore_start_vectors() {
    if (!found.handlers_replaced) return;
    dos_set_vector(vector_divide_error, found.divide_error);
    dos_set_vector(vector_overflow, found.overflow);
    dos_set_vector(vector_critical_error, found.critical_error);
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
