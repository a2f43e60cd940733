#include "params/record_reading.h"

#include "params/text_file_detail.h"

namespace vorni {

namespace {
constexpr uint8_t quote = '"';

// Takes `byte` when it is the next byte held.
[[gnu::always_inline]] inline bool take(const TextFile& file, uint16_t& at, uint8_t byte) {
    if (at == file.fill || file.buffer[at] != byte) return false;
    ++at;
    return true;
}

// A record in the writer's own form, "key","value","description" CR LF, that
// the buffer holds whole with no NUL inside, read in place: its fields and its
// bytes are spans of the buffer. False, with the position as it was, for any
// other record. It never passes a NUL, so a NUL it looks up is also the first
// one after the position.
[[gnu::noinline]] bool read_in_place(TextFile& file, ParameterRecord& record) {
    uint16_t at = file.position;
    Text* const fields[] = {&record.key, &record.value, &record.description};
    for (uint8_t i = 0; i < 3; ++i) {
        if ((i > 0 && !take(file, at, ',')) || !take(file, at, quote)) return false;
        const uint16_t plain = static_cast<uint16_t>(detail::nul_at_or_after(file, at) - at);
        const uint16_t span = find_byte(file.buffer + at, plain, quote);
        if (span == plain) return false;
        *fields[i] = Text(file.buffer + at, span);
        at = static_cast<uint16_t>(at + span + 1);
    }
    if (!take(file, at, '\r') || !take(file, at, '\n')) return false;
    record.written_form = Text(file.buffer + file.position, static_cast<uint16_t>(at - file.position));
    file.position = at;
    return true;
}
} // namespace

ParameterRecord read_record(TextFile& file) {
    bool quoted[3];
    // A braced list is evaluated in order: key, value, description.
    ParameterRecord record{detail::read_field(file, quoted[0]), detail::read_field(file, quoted[1]),
                           detail::read_field(file, quoted[2])};
    record.read_forms = 7;
    record.quoted_forms = static_cast<uint8_t>(quoted[0] | quoted[1] << 1 | quoted[2] << 2);
    return record;
}

// A call of its own, as read_record is.
[[gnu::noinline]] ParameterRecord read_record_in_buffer(TextFile& file) {
    ParameterRecord record;
    if (!read_in_place(file, record)) return read_record(file);
    record.read_forms = 7;
    record.quoted_forms = 7;
    return record;
}

} // namespace vorni
