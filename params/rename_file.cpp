#include "core/failure_stop.h"
#include "params/full_file_name.h"
#include "params/parameter_operations.h"
#include "params/text_file.h"
#include "platform/files.h"
#include "runtime/action_check.h"

namespace vorni {

namespace {
Message rename_failure(DosError error) {
    switch (error) {
    case DosError::file_not_found: return Message::file_not_found;
    case DosError::path_not_found: return Message::path_not_found;
    // DOS refuses so, among others, when the new name exists already.
    case DosError::access_denied: return Message::file_already_exists;
    case DosError::not_same_device: return Message::rename_across_disks;
    default: return Message::illegal_function_call;
    }
}

// A call of its own: its names are off the stack while files are read.
[[gnu::noinline]] void rename_now(Text old_name, Text new_name) {
    StringScope scope;
    DosName from;
    DosName to;
    set_dos_name(from, full_file_name(old_name, false));
    set_dos_name(to, full_file_name(new_name, false));
    if (text_file_is_open(from.bytes) || text_file_is_open(to.bytes))
        failure_stop(Message::file_already_open);
    DosStatus renamed = dos_rename(from.bytes, to.bytes);
    if (!renamed.ok()) failure_stop(rename_failure(renamed.error));
}
} // namespace

void rename_file(Text old_name, Text new_name, CodePlace where) {
    act([&] { rename_now(old_name, new_name); }, where);
}

} // namespace vorni
