#include "install/command_words.h"

#include "core/bytes.h"

namespace vorni {

namespace {
constexpr uint8_t parse_skip_leading_separators = 0x01;
constexpr uint16_t longest_word = 127;
constexpr char carriage_return = 0x0D;

bool is_blank(uint8_t byte) {
    return byte == ' ' || byte == '\t';
}

// Parses one word as DOS parses a command tail's: the word, its carriage
// return, and a zero so that nothing beyond can read as part of it (a
// parser looks at the byte after the first for a drive's colon). Returns
// whether the parser found the word's drive invalid.
bool parse_word(const uint8_t* bytes, Word word, FileControlBlock& fcb) {
    char name[longest_word + 2];
    uint16_t length = word.length < longest_word ? word.length : longest_word;
    copy_bytes(name, bytes + word.start, length);
    name[length] = carriage_return;
    name[length + 1] = 0;
    bool drive_invalid;
    (void)dos_parse_file_name(name, parse_skip_leading_separators, fcb, drive_invalid);
    return drive_invalid;
}

// Whether the drive byte of a parsed block (0 the current drive, 1 A:, ...)
// names a drive that does not exist, asked of the parser with "X:".
bool names_invalid_drive(const FileControlBlock& fcb) {
    const uint8_t drive = fcb.bytes[0];
    if (drive == 0) return false;
    const uint8_t name[2] = {uint8_t('A' + drive - 1), ':'};
    FileControlBlock scratch;
    return parse_word(name, Word{0, 2}, scratch);
}
} // namespace

Word next_word(const uint8_t* bytes, uint16_t size, uint16_t from) {
    uint16_t start = from;
    while (start < size && is_blank(bytes[start])) ++start;
    uint16_t end = start;
    while (end < size && !is_blank(bytes[end])) ++end;
    return Word{start, static_cast<uint16_t>(end - start)};
}

void parse_control_blocks(const uint8_t* bytes, uint16_t size, uint16_t from,
                          ControlBlocks& blocks) {
    blocks = ControlBlocks{};
    for (uint8_t i = 0; i < 2; ++i) {
        FileControlBlock& block = i == 0 ? blocks.first : blocks.second;
        Word word = next_word(bytes, size, from);
        from = static_cast<uint16_t>(word.start + word.length);
        parse_word(bytes, word, block);
        // AL for the first block, AH for the second.
        if (names_invalid_drive(block)) blocks.entry_ax |= uint16_t(0xFF << (8 * i));
    }
}

} // namespace vorni
