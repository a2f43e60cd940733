// What the program's own interrupt handlers turn into: a critical error, a
// divide error or an overflow each ends the run through the failure stop, at
// the place of the action under way.
#include "core/failure_stop.h"
#include "platform/files.h"
#include "platform/interrupts.h"

namespace vorni {

namespace {
Message critical_error_message(CriticalError error) {
    switch (error.code) {
    case critical_sharing_violation:
    case critical_write_protect: return Message::permission_denied;
    case critical_unknown_unit: return Message::device_unavailable;
    case critical_not_ready:
        return error.character_device ? Message::device_timeout : Message::disk_not_ready;
    case critical_unknown_media:
        return error.character_device ? Message::device_io_error : Message::disk_media_error;
    case critical_out_of_paper: return Message::out_of_paper;
    case critical_write_fault: return Message::device_fault;
    default: return Message::device_io_error;
    }
}
} // namespace

void on_critical_error(CriticalError error) {
    // The disk reset writes DOS's buffers out, the failed one among them,
    // which raises the same error again: from here on that only abandons
    // the call.
    fail_further_critical_errors();
    if (error.code == critical_write_protect) dos_disk_reset();
    failure_stop(critical_error_message(error));
}

void on_divide_error() {
    failure_stop(Message::division_by_zero);
}

void on_overflow() {
    failure_stop(Message::overflow);
}

} // namespace vorni
