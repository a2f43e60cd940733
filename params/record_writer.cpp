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
// A full buffer is written out before a byte is put in it.
void write_out_full(TextFile& file) {
    Message failure = detail::write_out(file);
    if (failure != Message::none) failure_stop(failure);
}

[[gnu::always_inline]] inline void put_byte(TextFile& file, uint8_t byte) {
    if (file.position == text_file_buffer_bytes) write_out_full(file);
    file.buffer[file.position++] = byte;
}

// The field's bytes in spans as large as the buffer takes; a buffer is
// written out only when a byte waits for its room, as put_byte does.
void put_bytes(TextFile& file, Text field) {
    const uint8_t* bytes = field.data();
    uint16_t left = field.size();
    while (left > 0) {
        if (file.position == text_file_buffer_bytes) write_out_full(file);
        uint16_t room = static_cast<uint16_t>(text_file_buffer_bytes - file.position);
        uint16_t span = left < room ? left : room;
        copy_bytes(file.buffer + file.position, bytes, span);
        file.position = static_cast<uint16_t>(file.position + span);
        bytes += span;
        left = static_cast<uint16_t>(left - span);
    }
}

// The record's bytes, laid out once for both destinations below: for each
// field its quotes when it goes out quoted, a comma between two fields and
// CR LF after the last. Bit i of `quoted`: field i goes out quoted.
template <class Out>
[[gnu::always_inline]] inline void put_record(Out& out, const Text (&fields)[3], uint8_t quoted) {
    for (uint8_t i = 0; i < 3; ++i, quoted = static_cast<uint8_t>(quoted >> 1)) {
        out.quote_if(quoted & 1);
        out.bytes(fields[i]);
        out.quote_if(quoted & 1);
        out.byte(i < 2 ? ',' : '\r');
    }
    out.byte('\n');
}

// Into the buffer's room, which holds the whole record: no room test a byte.
struct RoomOut {
    uint8_t* at;
    [[gnu::always_inline]] void byte(uint8_t b) { *at++ = b; }
    // Stored either way and passed only when wanted: no branch. The room
    // holds the record's bound, so the store never passes the buffer.
    [[gnu::always_inline]] void quote_if(bool wanted) {
        *at = quote;
        at += wanted;
    }
    [[gnu::always_inline]] void bytes(Text field) {
        copy_bytes(at, field.data(), field.size());
        at += field.size();
    }
};

// Through the buffer, written out whenever it is full and a byte waits.
struct FileOut {
    TextFile& file;
    [[gnu::always_inline]] void byte(uint8_t b) { put_byte(file, b); }
    [[gnu::always_inline]] void quote_if(bool wanted) {
        if (wanted) put_byte(file, quote);
    }
    void bytes(Text field) { put_bytes(file, field); }
};
} // namespace

void write_record(TextFile& file, const ParameterRecord& record) {
    const Text fields[] = {record.key, record.value, record.description};
    uint8_t quoted = record.quoted_forms & record.read_forms;
    for (uint8_t i = 0; record.read_forms != 7 && i < 3; ++i) {
        if (record.read_forms >> i & 1) continue;
        const detail::FieldForm form = detail::field_form(fields[i]);
        if (form == detail::FieldForm::none) failure_stop(Message::illegal_function_call);
        if (form == detail::FieldForm::quoted) quoted = static_cast<uint8_t>(quoted | 1 << i);
    }
    // At most the fields, six quotes, two commas and CR LF. A record within
    // that bound of the room goes in without a room test a byte; the rest go
    // through put_byte, which writes out a full buffer first. The two give
    // the same bytes and the same write-outs.
    const uint32_t most = uint32_t(fields[0].size()) + fields[1].size() + fields[2].size() + 10;
    if (most <= uint32_t(text_file_buffer_bytes - file.position)) {
        RoomOut out{file.buffer + file.position};
        put_record(out, fields, quoted);
        file.position = static_cast<uint16_t>(out.at - file.buffer);
    } else {
        FileOut out{file};
        put_record(out, fields, quoted);
    }
}

} // namespace vorni
