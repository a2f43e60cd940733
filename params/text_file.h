#pragma once
// The file layer for the suite's text files: open, read fields, write
// records, close. Every failure ends the run through the failure stop.
#include <cstdint>

#include "core/text.h"
#include "platform/files.h"

namespace vorni {

enum class TextFileMode : uint8_t { read, write_new, append };

inline constexpr uint16_t text_file_buffer_bytes = 512;

// One open file. Callers keep it as a local for the length of one operation;
// while open it is linked into the open files list, so it must not be moved.
struct TextFile {
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    Text full_name;
    TextFileMode mode = TextFileMode::read;
    FileHandle handle = 0;
    bool open = false;
    bool readable = false;
    bool cut_pending = false;
    uint16_t fill = 0;
    uint16_t position = 0;
    TextFile* next_open = nullptr;
    uint8_t buffer[text_file_buffer_bytes];
};

struct ParameterRecord {
    Text key;
    Text value;
    Text description;
};

// Opens `name` (through full_file_name, wildcards refused) in `mode` into `file`.
void open_text_file(TextFile& file, Text name, TextFileMode mode);
// The next field of a file open for reading.
Text read_field(TextFile& file);
// True when no byte is left or the next byte is Ctrl-Z; consumes nothing.
bool end_of_data(TextFile& file);
// Writes one record of three fields, each form chosen so that it reads back
// as the same text.
void write_record(TextFile& file, const ParameterRecord& record);
// Writes out pending bytes and closes the file; does nothing for a file that
// is not open.
void close_text_file(TextFile& file);
// Closes every file still in the open files list (close_down).
void close_all_text_files();

} // namespace vorni
