#pragma once
// Texts: byte strings of 0 to 32,767 bytes (code page 737), most of them
// kept in the program's string space, a fixed arena of the same size in both
// builds; the program's constant texts stay where they are.
//
// A Text is a view (address, length) of bytes that never change: texts are
// made at the top of the arena and never change afterwards, so copying a Text
// is cheap and passing it by value is the normal way. A StringScope gives
// back everything made after it when it ends; keep() carries one text out of
// it. When the arena has no room the run ends with "Out of string space"; a
// text that would pass 32,767 bytes ends it the same way, never cut short.
#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "core/messages.h"

namespace vorni {

inline constexpr uint16_t max_text_bytes = 32767;
inline constexpr uint16_t string_space_bytes = 20480;

namespace detail {
// The arena and the start of its free part, visible here so that the text
// builder grows inline.
extern uint8_t string_space[string_space_bytes];
extern uint16_t string_space_top;
// The open text builder's start and the message for a text past the limit.
extern uint16_t builder_start;
extern Message builder_over_limit;
} // namespace detail

class Text {
  public:
    // The empty text, at address 0: no byte of it is ever read.
    constexpr Text() = default;
    // The `length` bytes at `bytes`, which must not change while the text is
    // in use: the arena's, or a constant's.
    Text(const void* bytes, uint16_t length)
        : word_(reinterpret_cast<uintptr_t>(bytes) + (uintptr_t(length) << address_bits)) {}
    uint16_t size() const { return static_cast<uint16_t>(word_ >> address_bits); }
    bool empty() const { return size() == 0; }
    uint8_t operator[](uint16_t index) const { return data()[index]; }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(word_ & address_mask); }
    // Byte-for-byte equality: case and blanks count.
    friend bool operator==(Text a, Text b);
    // Equality with a NUL-terminated constant.
    bool equals(const char* bytes) const;

  private:
    // One machine word: the address below, the length in the top 16 bits. On
    // DOS every address of the program fits 16 bits (one 64 KB segment), so a
    // text is one 32-bit register and a constant's text one immediate; on the
    // host (x86-64) a user-space address fits the 48 bits below.
    static constexpr unsigned address_bits = (sizeof(uintptr_t) - sizeof(uint16_t)) * 8;
    static constexpr uintptr_t address_mask = (uintptr_t(1) << address_bits) - 1;
    uintptr_t word_ = 0;
};

// The text of a constant array of characters whose last one is its NUL, in
// place: no copy is made.
template <size_t N>
Text constant_text(const char (&bytes)[N]) {
    return Text(bytes, N - 1);
}
// A copy in the arena of the NUL-terminated bytes at `bytes`, which need not
// stay as they are (a constant array takes constant_text instead).
Text text(const char* bytes);
// The first `count` bytes of `source`.
Text text_prefix(Text source, uint16_t count);
// The last `count` bytes of `source` (all of it when it is shorter).
Text text_suffix(Text source, uint16_t count);
// The concatenation of the parts, in order; more than 32,767 bytes ends the
// run with "Illegal function call".
Text join(Text a, Text b);
Text join(Text a, Text b, Text c);

// Builds one text byte by byte at the top of the arena. Only one builder may
// be open at a time and nothing else may be made while it is: its text runs
// from where it began to the top. So its state is the program's own and its
// calls take no object. Passing 32,767 bytes ends the run with `over_limit`;
// a full arena with "Out of string space".
class TextBuilder {
  public:
    explicit TextBuilder(Message over_limit = Message::out_of_string_space) {
        detail::builder_start = detail::string_space_top;
        detail::builder_over_limit = over_limit;
    }
    static void append(uint8_t byte);
    static void append(Text part);
    static void append(const char* bytes);
    // `count` bytes from outside the arena, such as a file's buffer. Inline:
    // the field reader takes each field's bytes through it.
    [[gnu::always_inline]] static void append(const uint8_t* bytes, uint16_t count) {
        copy_bytes(grow(count), bytes, count);
    }
    static uint16_t size() {
        return static_cast<uint16_t>(detail::string_space_top - detail::builder_start);
    }
    // Drops trailing bytes until the builder holds `count` bytes.
    static void truncate(uint16_t count);
    static uint8_t at(uint16_t index);
    static Text finish() { return Text(detail::string_space + detail::builder_start, size()); }

  private:
    // Takes `extra` bytes more at the top and gives their place. Inline: the
    // field reader appends to a text a few times a field. The builder's text
    // ends at the top of the arena, which is smaller than the longest text: a
    // text that would pass the limit would pass the arena's end too, so one
    // test finds both (no_room tells them apart).
    [[gnu::always_inline]] static uint8_t* grow(uint16_t extra) {
        static_assert(string_space_bytes <= max_text_bytes);
        const uint16_t top = detail::string_space_top;
        if (extra > uint16_t(string_space_bytes - top)) no_room(extra);
        detail::string_space_top = static_cast<uint16_t>(top + extra);
        return detail::string_space + top;
    }
    [[noreturn]] static void no_room(uint16_t extra);
};

class StringScope {
  public:
    StringScope();
    ~StringScope();
    StringScope(const StringScope&) = delete;
    StringScope& operator=(const StringScope&) = delete;
    // Gives back everything made since the scope began, except `keep`, which
    // moves to the scope's start; returns it there. The scope stays open and
    // the kept text outlives it.
    Text keep(Text keep);

  private:
    uint16_t mark_;
};

// Bytes of the arena in use; memory release around a command shrinks to this.
uint16_t string_space_used();

} // namespace vorni
