#include "install/command_words.h"

#include "core/bytes.h"

namespace vorni {

namespace {
constexpr uint8_t parse_skip_leading_separators = 0x01;
constexpr uint16_t longest_word = 127;

bool is_blank(uint8_t byte) {
    return byte == ' ' || byte == '\t';
}

// Parses one word as a NUL-terminated name (the parser stops at the NUL).
void parse_word(const uint8_t* bytes, Word word, FileControlBlock& fcb, bool& drive_invalid) {
    char name[longest_word + 1];
    uint16_t length = word.length < longest_word ? word.length : longest_word;
    copy_bytes(name, bytes + word.start, length);
    name[length] = 0;
    (void)dos_parse_file_name(name, parse_skip_leading_separators, fcb, drive_invalid);
}
} // namespace

Word next_word(const uint8_t* bytes, uint16_t size, uint16_t from) {
    uint16_t start = from;
    while (start < size && is_blank(bytes[start])) ++start;
    uint16_t end = start;
    while (end < size && !is_blank(bytes[end])) ++end;
    return Word{start, static_cast<uint16_t>(end - start)};
}

ControlBlocks parse_control_blocks(const uint8_t* bytes, uint16_t size, uint16_t from) {
    ControlBlocks blocks;
    Word first = next_word(bytes, size, from);
    Word second = next_word(bytes, size, static_cast<uint16_t>(first.start + first.length));
    parse_word(bytes, first, blocks.first, blocks.first_drive_invalid);
    parse_word(bytes, second, blocks.second, blocks.second_drive_invalid);
    return blocks;
}

} // namespace vorni
