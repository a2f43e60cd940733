#include "core/bytes.h"
#include "core/failure_stop.h"
#include "params/text_file.h"
#include "params/text_file_detail.h"
#include "platform/files.h"

namespace vorni {

namespace detail {
namespace {
constexpr uint8_t quote = '"';

bool holds_any(Text field, const uint8_t* bytes, uint8_t count) {
    for (uint16_t i = 0; i < field.size(); ++i)
        for (uint8_t k = 0; k < count; ++k)
            if (field[i] == bytes[k]) return true;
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
void put_byte(TextFile& file, uint8_t byte) {
    if (file.position == text_file_buffer_bytes) {
        Message failure = detail::write_out(file);
        if (failure != Message::none) failure_stop(failure);
    }
    file.buffer[file.position++] = byte;
}

void put_field(TextFile& file, Text field, bool quoted) {
    if (quoted) put_byte(file, '"');
    for (uint16_t i = 0; i < field.size(); ++i) put_byte(file, field[i]);
    if (quoted) put_byte(file, '"');
}
} // namespace

void write_record(TextFile& file, const ParameterRecord& record) {
    const Text fields[] = {record.key, record.value, record.description};
    constexpr uint8_t count = sizeof fields / sizeof fields[0];
    detail::FieldForm forms[count];
    for (uint8_t i = 0; i < count; ++i) {
        forms[i] = detail::field_form(fields[i]);
        if (forms[i] == detail::FieldForm::none) failure_stop(Message::illegal_function_call);
    }
    for (uint8_t i = 0; i < count; ++i) {
        if (i > 0) put_byte(file, ',');
        put_field(file, fields[i], forms[i] == detail::FieldForm::quoted);
    }
    put_byte(file, '\r');
    put_byte(file, '\n');
}

} // namespace vorni
