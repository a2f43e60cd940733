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

// Reads in place the fields at the record's start that stand in the writer's
// form, "field" and a comma or after the last CR LF, held whole in the buffer
// with no NUL inside, as the field reader would read them; gives how many.
// A faster copy of the field reader's steps for the common record: the field
// reader's fuzzer reads every file both ways.
// A call of its own, with the file in one register and its fields at small
// displacements from it, whose frame is gone again before the field reader
// runs (the rewrite's stack is deepest under the field reader's stops).
[[gnu::noinline]] uint8_t read_in_place(TextFile& file, ParameterRecord& record) {
    const uint16_t start = file.position;
    uint8_t i = 0;
    for (; i < 3; ++i) {
        uint16_t at = file.position;
        if (!take(file, at, quote)) break;
        // A NUL known behind the position is looked up again by the field
        // reader, which drops it.
        if (file.next_nul < at) break;
        const uint16_t plain = static_cast<uint16_t>(file.next_nul - at);
        const uint16_t span = find_byte(file.buffer + at, plain, quote);
        if (span == plain) break;
        const Text field(file.buffer + at, span);
        at = static_cast<uint16_t>(at + span + 1);
        if (!take(file, at, ",,\r"[i]) || (i == 2 && !take(file, at, '\n'))) break;
        record.fields[i] = field;
        file.position = at;
    }
    if (i == 3)
        record.written_form = Text(file.buffer + start, static_cast<uint16_t>(file.position - start));
    return i;
}
} // namespace

ParameterRecord read_record(TextFile& file) {
    ParameterRecord record;
    uint8_t i = read_in_place(file, record);
    // The fields read in place stood between quotes.
    record.read_quoted = static_cast<uint8_t>((1 << i) - 1);
    if (i == 3) return record;
    // From the first field in another form on, the field reader reads the
    // rest, which may refill the buffer: the fields read so far are copied
    // into the string space first.
    for (uint8_t k = 0; k < i; ++k) record.fields[k] = join(record.fields[k], Text());
    for (; i < 3; ++i) {
        bool quoted = false;
        record.fields[i] = detail::read_field(file, quoted);
        record.read_quoted = static_cast<uint8_t>(record.read_quoted | quoted << i);
    }
    return record;
}

} // namespace vorni
