#include "core/bytes.h"
#include "core/failure_stop.h"
#include "params/text_file.h"
#include "params/text_file_detail.h"
#include "platform/files.h"

namespace vorni {

namespace {
constexpr uint8_t quote = '"';
}

namespace detail {
namespace {

bool holds_any(Text field, const uint8_t* bytes, uint8_t count) {
    for (uint8_t k = 0; k < count; ++k)
        if (find_byte(field.data(), field.size(), bytes[k]) < field.size()) return true;
    return false;
}

// Between quotes every byte reads back except the quote that would end the
// field, the NUL that the reader drops and the Ctrl-Z that ends the data.
bool reads_back_quoted(Text field) {
    const uint8_t refused[] = {quote, 0x00, ctrl_z};
    return !holds_any(field, refused, sizeof refused);
}

// Without quotes the reader ends the field at a comma or CR, drops LF and
// NUL, stops at Ctrl-Z, skips or trims leading blanks, tabs and LFs and
// trailing blanks, and reads a field that starts with a quote as a quoted one.
bool reads_back_unquoted(Text field) {
    if (field.empty()) return false;
    uint8_t first = field[0];
    if (first == ' ' || first == '\t' || first == quote) return false;
    if (field[static_cast<uint16_t>(field.size() - 1)] == ' ') return false;
    const uint8_t refused[] = {',', '\r', '\n', 0x00, ctrl_z};
    return !holds_any(field, refused, sizeof refused);
}
} // namespace

FieldForm field_form(Text field) {
    if (reads_back_quoted(field)) return FieldForm::quoted;
    if (reads_back_unquoted(field)) return FieldForm::unquoted;
    return FieldForm::none;
}

Message write_out(TextFile& file) {
    if (file.cut_pending) {
        if (!dos_write(file.handle, file.buffer, 0).ok()) return read_write_failure();
        file.cut_pending = false;
    }
    if (file.position == 0) return Message::none;
    uint16_t asked = file.position;
    DosResult<uint16_t> written = dos_write(file.handle, file.buffer, asked);
    if (!written.ok()) return read_write_failure();
    file.position = static_cast<uint16_t>(asked - written.value);
    if (file.position > 0) {
        move_bytes(file.buffer, file.buffer + written.value, file.position);
        return Message::disk_full;
    }
    return Message::none;
}
} // namespace detail

namespace {
// The bytes in spans as large as the buffer takes; a full buffer is written
// out only when a byte waits for its room.
void put_bytes(TextFile& file, Text field) {
    const uint8_t* bytes = field.data();
    uint16_t left = field.size();
    while (left > 0) {
        if (file.position == text_file_buffer_bytes) {
            const Message failure = detail::write_out(file);
            if (failure != Message::none) failure_stop(failure);
        }
        uint16_t room = static_cast<uint16_t>(text_file_buffer_bytes - file.position);
        uint16_t span = left < room ? left : room;
        copy_bytes(file.buffer + file.position, bytes, span);
        file.position = static_cast<uint16_t>(file.position + span);
        bytes += span;
        left = static_cast<uint16_t>(left - span);
    }
}

} // namespace

void write_record(TextFile& file, const ParameterRecord& record) {
    if (!record.written_form.empty()) return put_bytes(file, record.written_form);
    const Text(&fields)[3] = record.fields;
    uint8_t quoted = record.read_quoted;
    for (uint8_t i = 0; quoted != 7 && i < 3; ++i) {
        if (quoted >> i & 1) continue;
        const detail::FieldForm form = detail::field_form(fields[i]);
        if (form == detail::FieldForm::none) failure_stop(Message::illegal_function_call);
        if (form == detail::FieldForm::quoted) quoted = static_cast<uint8_t>(quoted | 1 << i);
    }
    // Each field, and before, between and after the fields the bytes that
    // stand there: the quotes of the quoted fields beside them, a comma
    // between two fields, CR LF after the last. Each is a part of `","` or
    // `"\r\n`, one span for the buffer.
    put_bytes(file, Text("\"", quoted & 1));
    for (uint8_t i = 0; i < 3; ++i, quoted = static_cast<uint8_t>(quoted >> 1)) {
        put_bytes(file, fields[i]);
        const bool before = quoted & 1;
        const bool after = quoted >> 1 & 1;
        put_bytes(file, i < 2 ? Text("\",\"" + !before, 1 + before + after)
                              : Text("\"\r\n" + !before, 2 + before));
    }
}

} // namespace vorni
