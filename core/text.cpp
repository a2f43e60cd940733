#include "core/text.h"

#include "core/bytes.h"
#include "core/failure_stop.h"
#include "core/program_state.h"

namespace vorni {

// Last in the DOS image, so that the memory given back around a command can
// end right behind the part of the arena in use.
[[gnu::section(".bss.string_space")]] uint8_t detail::string_space[string_space_bytes];

VORNI_PROGRAM_STATE uint16_t detail::string_space_top;
VORNI_PROGRAM_STATE uint16_t detail::builder_start;
VORNI_PROGRAM_STATE Message detail::builder_over_limit;

using detail::builder_start;
using detail::string_space;
using detail::string_space_top;

bool operator==(Text a, Text b) {
    return a.size() == b.size() && bytes_equal(a.data(), b.data(), a.size());
}

bool Text::equals(const char* bytes) const {
    uint16_t n = 0;
    while (bytes[n] != 0) ++n;
    return n == size() && bytes_equal(data(), bytes, n);
}

Text text(const char* bytes) {
    TextBuilder b;
    b.append(bytes);
    return b.finish();
}

Text text_prefix(Text source, uint16_t count) {
    return Text(source.data(), count < source.size() ? count : source.size());
}

Text text_suffix(Text source, uint16_t count) {
    if (count >= source.size()) return source;
    return Text(source.data() + source.size() - count, count);
}

Text join(Text a, Text b, Text c) {
    TextBuilder out(Message::illegal_function_call);
    out.append(a);
    out.append(b);
    out.append(c);
    return out.finish();
}

// One join for two parts and three: appending the empty text adds nothing.
Text join(Text a, Text b) {
    return join(a, b, Text());
}

void TextBuilder::no_room(uint16_t extra) {
    if (uint32_t(size()) + extra > max_text_bytes) failure_stop(detail::builder_over_limit);
    failure_stop(Message::out_of_string_space);
}

void TextBuilder::append(uint8_t byte) {
    *grow(1) = byte;
}

// A text made before lies below the builder's text: the two never overlap.
void TextBuilder::append(Text part) {
    append(part.data(), part.size());
}

void TextBuilder::append(const char* bytes) {
    while (*bytes) append(static_cast<uint8_t>(*bytes++));
}

void TextBuilder::truncate(uint16_t count) {
    if (count < size()) string_space_top = static_cast<uint16_t>(builder_start + count);
}

uint8_t TextBuilder::at(uint16_t index) {
    return string_space[builder_start + index];
}

StringScope::StringScope() : mark_(string_space_top) {}
StringScope::~StringScope() {
    string_space_top = mark_;
}

Text StringScope::keep(Text kept) {
    uint16_t at = mark_;
    move_bytes(string_space + at, kept.data(), kept.size());
    // The scope now begins behind the kept text, so that its end keeps it.
    mark_ = string_space_top = static_cast<uint16_t>(at + kept.size());
    return Text(string_space + at, kept.size());
}

uint16_t string_space_used() {
    return string_space_top;
}

} // namespace vorni
