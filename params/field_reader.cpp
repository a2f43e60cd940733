#include "core/bytes.h"
#include "core/failure_stop.h"
#include "params/text_file.h"
#include "params/text_file_detail.h"

namespace vorni {

namespace {
constexpr uint8_t quote = '"';
constexpr uint8_t comma = ',';
constexpr uint8_t cr = 0x0D;
constexpr uint8_t lf = 0x0A;
constexpr uint8_t space = 0x20;
constexpr uint8_t tab = 0x09;
constexpr uint8_t nul = 0x00;

// After a CR that ends a field: an LF directly behind it belongs to it.
[[gnu::always_inline]] inline void take_lf_after_cr(TextFile& file) {
    uint8_t byte = 0;
    if (detail::next_byte(file, byte) && byte != lf) detail::give_back_byte(file);
}

// What follows a closing quote: blanks, then a comma or a line end that is
// consumed, or any other byte, which begins the next field.
[[gnu::always_inline]] inline void take_quoted_field_end(TextFile& file) {
    uint8_t byte = 0;
    do {
        if (!detail::next_byte(file, byte)) return;
    } while (byte == space);
    if (byte == comma) return;
    if (byte == cr) {
        take_lf_after_cr(file);
        return;
    }
    detail::give_back_byte(file);
}

// The bytes up to the closing quote, taken from the buffer in spans that end
// at a quote, at a NUL (dropped) or at the end of the data held.
Text read_quoted_field(TextFile& file) {
    TextBuilder field;
    while (file.position < file.fill || detail::refill_if_empty(file)) {
        const uint8_t* held = file.buffer + file.position;
        if (file.next_nul < file.position)
            file.next_nul = static_cast<uint16_t>(file.position +
                                                  find_byte(held, file.fill - file.position, nul));
        const uint16_t plain = static_cast<uint16_t>(file.next_nul - file.position);
        const uint16_t span = find_byte(held, plain, quote);
        field.append(held, span);
        file.position = static_cast<uint16_t>(file.position + span);
        if (span < plain) {
            ++file.position; // the closing quote
            take_quoted_field_end(file);
            break;
        }
        if (file.position < file.fill) ++file.position; // the NUL
    }
    return field.finish();
}

// The value of an unquoted field, trimmed as its bytes arrive: leading tabs
// and blanks are never stored, trailing blanks are held back as a count until
// a later byte shows they are inside the value. A field that begins with a
// quote once trimmed keeps only the text up to the next quote.
class UnquotedValue {
  public:
    void take(uint8_t byte) {
        if (!started_) {
            if (byte == tab || byte == space) return;
            started_ = true;
            if (byte == quote) {
                quoted_ = true;
                return;
            }
        }
        if (quote_closed_) return;
        if (quoted_ && byte == quote) {
            put_held_spaces();
            quote_closed_ = true;
            return;
        }
        if (byte == space) {
            // Past the limit any later byte fails anyway; the count stays bounded.
            if (held_spaces_ <= max_text_bytes) ++held_spaces_;
            return;
        }
        put_held_spaces();
        value_.append(byte);
    }

    Text finish() { return value_.finish(); }

  private:
    void put_held_spaces() {
        for (; held_spaces_ > 0; --held_spaces_) value_.append(space);
    }

    TextBuilder value_;
    uint16_t held_spaces_ = 0;
    bool started_ = false;
    bool quoted_ = false;
    bool quote_closed_ = false;
};

Text read_unquoted_field(TextFile& file, uint8_t byte) {
    UnquotedValue value;
    bool after_dropped_lf = false;
    for (;;) {
        if (byte == comma) break;
        if (byte == cr && !after_dropped_lf) {
            take_lf_after_cr(file);
            break;
        }
        if (byte != lf && byte != cr && byte != nul) value.take(byte);
        after_dropped_lf = byte == lf;
        if (!detail::next_byte(file, byte)) break;
    }
    return value.finish();
}
} // namespace

Text detail::read_field(TextFile& file, bool& quoted) {
    uint8_t byte = 0;
    do {
        if (!next_byte(file, byte)) failure_stop(Message::input_past_end_of_file);
    } while (byte == space);
    quoted = byte == quote;
    return quoted ? read_quoted_field(file) : read_unquoted_field(file, byte);
}

Text read_field(TextFile& file) {
    bool quoted = false;
    return detail::read_field(file, quoted);
}

} // namespace vorni
