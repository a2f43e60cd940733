#include "core/bytes.h"
#include "core/failure_stop.h"
#include "params/full_file_name.h"
#include "params/text_file.h"
#include "params/text_file_detail.h"
#include "platform/files.h"
#include "runtime/action_check.h"

namespace vorni {

namespace {
constexpr uint16_t append_search_bytes = 128;

// A mode's number is DOS's code of the access it opens with.
FileAccess access_for(TextFileMode mode) {
    static_assert(uint8_t(TextFileMode::read) == uint8_t(FileAccess::read_only) &&
                  uint8_t(TextFileMode::write_new) == uint8_t(FileAccess::write_only) &&
                  uint8_t(TextFileMode::append) == uint8_t(FileAccess::read_write));
    return static_cast<FileAccess>(mode);
}

// By mode (read, write_new, append): the message for an open refused with an
// error that has no row of its own.
constexpr Message other_open_error[] = {Message::file_not_found, Message::too_many_files,
                                        Message::path_file_access_error};

// Creates the missing file with normal attributes and closes it again, so
// that it can be opened with the mode's own access (a writing mode).
void create_missing_file(const char* name, TextFileMode mode) {
    DosResult<FileHandle> created = dos_create(name, 0);
    if (!created.ok()) {
        if (created.error != DosError::access_denied)
            failure_stop(other_open_error[uint8_t(mode)]);
        const bool directory_full =
            dos_extended_error().code == static_cast<uint16_t>(DosError::cannot_make);
        failure_stop(directory_full ? Message::too_many_files : Message::path_file_access_error);
    }
    if (!dos_close(created.value).ok()) failure_stop(detail::read_write_failure());
}

// Opens the file as the table of DOS outcomes says: a missing file is created
// once for the writing modes; an access refusal in append mode is followed by
// one write-only open whose outcome goes through the table once more, except
// that its success still refuses the append and a second refusal counts as
// for reading.
FileHandle open_by_outcome(const char* name, TextFileMode mode) {
    FileAccess access = access_for(mode);
    bool created = false;
    bool write_only_probe = false;
    for (;;) {
        DosResult<FileHandle> opened = dos_open(name, access);
        if (opened.ok()) {
            if (!write_only_probe) return opened.value;
            // The refusal stands; this close cannot change the outcome.
            (void)dos_close(opened.value);
            failure_stop(Message::path_file_access_error);
        }
        switch (opened.error) {
        case DosError::file_not_found:
            // A file that is missing again right after its creation is
            // reported as missing rather than created without end.
            if (mode == TextFileMode::read || created) failure_stop(Message::file_not_found);
            create_missing_file(name, mode);
            created = true;
            break;
        case DosError::path_not_found: failure_stop(Message::path_not_found);
        case DosError::too_many_open_files: failure_stop(Message::too_many_files);
        case DosError::access_denied:
            // "Permission denied" only for a sharing or lock violation.
            if (mode != TextFileMode::append || write_only_probe)
                failure_stop(detail::read_write_failure());
            write_only_probe = true;
            access = FileAccess::write_only;
            break;
        default: failure_stop(other_open_error[uint8_t(mode)]);
        }
    }
}

uint32_t seek_or_fail(FileHandle handle, SeekOrigin origin, uint32_t offset) {
    DosResult<uint32_t> moved = dos_seek(handle, origin, static_cast<int32_t>(offset));
    if (!moved.ok()) failure_stop(detail::read_write_failure());
    return moved.value;
}

// Writing starts at the first Ctrl-Z of the last 128 bytes, or at the end.
void position_for_append(TextFile& file) {
    uint32_t size = seek_or_fail(file.handle, SeekOrigin::end, 0);
    if (size == 0) return;
    uint32_t from = size > append_search_bytes ? size - append_search_bytes : 0;
    seek_or_fail(file.handle, SeekOrigin::start, from);
    DosResult<uint16_t> got =
        dos_read(file.handle, file.buffer, static_cast<uint16_t>(size - from));
    if (!got.ok()) failure_stop(detail::read_write_failure());
    const uint16_t at = find_byte(file.buffer, got.value, detail::ctrl_z);
    if (at < got.value) seek_or_fail(file.handle, SeekOrigin::start, from + at);
}

void open_now(TextFile& file, Text name, TextFileMode mode) {
    StringScope scope;
    // Straight into the file, which is in the open files list only once open.
    set_dos_name(file.full_name, full_file_name(name, false));
    if (text_file_is_open(file.full_name.bytes, mode == TextFileMode::read))
        failure_stop(Message::file_already_open);
    file.handle = open_by_outcome(file.full_name.bytes, mode);
    file.mode = mode;
    file.open = true;
    file.readable = true;
    file.cut_pending = mode == TextFileMode::write_new;
    file.fill = 0;
    file.position = 0;
    detail::link_open_file(file);
    if (mode == TextFileMode::append) position_for_append(file);
}
} // namespace

void open_text_file(TextFile& file, Text name, TextFileMode mode, CodePlace where) {
    act([&] { open_now(file, name, mode); }, where);
}

} // namespace vorni
