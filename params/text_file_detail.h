#pragma once
// The pieces of the file layer that its files share: the open files list,
// byte reading and writing out, and the mapping of DOS read and write errors.
#include <cstdint>

#include "core/messages.h"
#include "params/text_file.h"

namespace vorni::detail {

inline constexpr uint8_t ctrl_z = 0x1A;

void link_open_file(TextFile& file);
void unlink_open_file(TextFile& file);

// The message of a failed read, write, seek or close: "Permission denied" on
// a sharing or lock violation (extended error 20h or 21h), else
// "Path/File access error". Asks DOS, so call it right after the failure.
Message read_write_failure();

// True when the buffer of a file open for reading holds a byte of data not
// yet read, after one 512-byte DOS read into an empty buffer; false at the end
// of the data, and from then on without a read. A Ctrl-Z in what is read ends
// the data held (`fill`) before it, and no read follows.
bool refill_if_empty(TextFile& file);

// The next byte of a file open for reading; false at the end of the data.
// The common case, a byte held in the buffer, is inline.
[[gnu::always_inline]] inline bool next_byte(TextFile& file, uint8_t& byte) {
    if (file.position == file.fill && !refill_if_empty(file)) return false;
    byte = file.buffer[file.position++];
    return true;
}
// read_field, telling in `quoted` whether the field stood between quotes.
Text read_field(TextFile& file, bool& quoted);

// Steps back over the byte that next_byte gave last.
inline void give_back_byte(TextFile& file) {
    --file.position;
}

// Writes the pending bytes, preceded for a write_new file by the cut (a write
// of zero bytes at offset 0) if it has not been made. Gives the failure rather
// than stopping, so that a close can close the handle first. After a short
// write the bytes not stored stay pending.
Message write_out(TextFile& file);

// The forms in which a field can go out so that it reads back as itself.
enum class FieldForm : uint8_t { quoted, unquoted, none };
FieldForm field_form(Text field);

} // namespace vorni::detail
