#include "core/bytes.h"
#include "core/failure_stop.h"
#include "params/full_file_name.h"
#include "params/parameter_operations.h"
#include "params/text_file.h"
#include "platform/files.h"
#include "runtime/action_check.h"

namespace vorni {

namespace {
// A full name with its last component replaced by a name that find gave.
struct FoundName {
    char bytes[max_full_name_chars + sizeof(FindData::name)];
};

FoundName found_name(const DosName& pattern, const FindData& found) {
    FoundName name;
    uint16_t directory_chars = 0;
    for (uint16_t i = 0; pattern.bytes[i] != 0; ++i)
        if (pattern.bytes[i] == '\\') directory_chars = static_cast<uint16_t>(i + 1);
    copy_bytes(name.bytes, pattern.bytes, directory_chars);
    // The found name ends at its NUL, or at the field's end.
    copy_bytes(name.bytes + directory_chars, found.name, sizeof found.name - 1);
    name.bytes[directory_chars + sizeof found.name - 1] = 0;
    return name;
}

// A call of its own: its names are off the stack while files are read.
[[gnu::noinline]] void delete_now(Text name) {
    StringScope scope;
    DosName pattern;
    set_dos_name(pattern, full_file_name(name, true));
    FindData found;
    // Attribute 0: normal and read-only files only.
    if (!dos_find_first(pattern.bytes, 0, found).ok()) failure_stop(Message::file_not_found);
    do {
        FoundName target = found_name(pattern, found);
        if (text_file_is_open(target.bytes)) failure_stop(Message::file_already_open);
        DosStatus deleted = dos_delete(target.bytes);
        if (!deleted.ok())
            failure_stop(deleted.error == DosError::access_denied ? Message::path_file_access_error
                                                                  : Message::file_not_found);
    } while (dos_find_next(found).ok());
}
} // namespace

void delete_file(Text name, CodePlace where) {
    act([&] { delete_now(name); }, where);
}

} // namespace vorni
