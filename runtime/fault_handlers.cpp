// What the program's own interrupt handlers turn into: a critical error, a
// divide error or an overflow each ends the run through the failure stop, at
// the place of the action under way.
#include "core/failure_stop.h"
#include "platform/files.h"
#include "platform/interrupts.h"

namespace vorni {

namespace {
// By the error code of INT 24h, a block device's message and a character
// device's; a code past the table is a device I/O error.
constexpr Message by_code[][2] = {
    {Message::permission_denied, Message::permission_denied},   // 00h write-protected
    {Message::device_unavailable, Message::device_unavailable}, // 01h unknown unit
    {Message::disk_not_ready, Message::device_timeout},         // 02h not ready
    {Message::device_io_error, Message::device_io_error},
    {Message::device_io_error, Message::device_io_error},
    {Message::device_io_error, Message::device_io_error},
    {Message::device_io_error, Message::device_io_error},
    {Message::disk_media_error, Message::device_io_error}, // 07h unknown media
    {Message::device_io_error, Message::device_io_error},
    {Message::out_of_paper, Message::out_of_paper}, // 09h out of paper
    {Message::device_fault, Message::device_fault}, // 0Ah write fault
    {Message::device_io_error, Message::device_io_error},
    {Message::device_io_error, Message::device_io_error},
    {Message::permission_denied, Message::permission_denied}, // 0Dh sharing violation
};
static_assert(by_code[critical_write_protect][0] == Message::permission_denied);
static_assert(by_code[critical_not_ready][1] == Message::device_timeout);
static_assert(by_code[critical_unknown_media][0] == Message::disk_media_error);
static_assert(by_code[critical_out_of_paper][0] == Message::out_of_paper);
static_assert(by_code[critical_write_fault][0] == Message::device_fault);
static_assert(by_code[critical_sharing_violation][0] == Message::permission_denied);

Message critical_error_message(CriticalError error) {
    if (error.code >= sizeof by_code / sizeof by_code[0]) return Message::device_io_error;
    return by_code[error.code][error.character_device ? 1 : 0];
}
} // namespace

void on_critical_error(CriticalError error) {
    // The disk reset writes DOS's buffers out, the failed one among them,
    // which raises the same error again: from here on that only abandons
    // the call.
    set_critical_errors_abandoned(true);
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
