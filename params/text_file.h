#pragma once
// The file layer for the suite's text files: open, read fields, write
// records, close. Every failure ends the run through the failure stop.
#include <cstdint>

#include "core/code_place.h"
#include "core/text.h"
#include "params/full_file_name.h"
#include "platform/files.h"

namespace vorni {

enum class TextFileMode : uint8_t { read, write_new, append };

inline constexpr uint16_t text_file_buffer_bytes = 512;

// The operations that are one action take the place of their call (`where`),
// the location of a failure inside them.

// One open file. Callers keep it as a local for the length of one operation;
// while open it is linked into the open files list, so it must not be moved.
// The full name is held here rather than in the string space, so that the
// texts of an operation may be given back while the file stays open.
struct TextFile {
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Only `open` holds a value before the open: the open sets every other
    // field before any use, and the reads fill the buffer. The fields and the
    // buffer, used byte by byte, come first: they then lie within a one-byte
    // displacement of the file's address; the name, used at the open, last.
    TextFileMode mode;
    FileHandle handle;
    bool open = false;
    bool readable;
    bool cut_pending;
    // Reading: the data held in the buffer, which ends before a Ctrl-Z.
    uint16_t fill;
    uint16_t position; // next byte to read, or bytes waiting to be written
    // Reading: the first NUL at or after the position, or the fill; looked up
    // again by the quoted-field reader once the position has passed it.
    uint16_t next_nul;
    TextFile* next_open;
    uint8_t buffer[text_file_buffer_bytes];
    DosName full_name;
};

struct ParameterRecord {
    // Key, value and description, in this order in the file.
    Text fields[3];
    // Bit i (key 1, value 2, description 4): field i was read between quotes,
    // so it holds no quote, NUL or Ctrl-Z and goes out quoted without a look
    // at its bytes.
    uint8_t read_quoted = 0;
    // The record's bytes as read, when they are exactly what the writer would
    // write for it; else empty.
    Text written_form = Text();

    Text key() const { return fields[0]; }
    Text value() const { return fields[1]; }

    // A value that was not read: the writer works out its form, and the
    // record's bytes as read are no longer its written form.
    void replace_value(Text new_value) {
        fields[1] = new_value;
        read_quoted &= ~2;
        written_form = Text();
    }
};

// Opens `name` (through full_file_name, wildcards refused) in `mode` into
// `file` and links it into the open files list. One action. A DOS refusal
// ends the run with the message its mode gives for it; `append` leaves the
// file positioned at the first Ctrl-Z of its last 128 bytes or at its end;
// `write_new` leaves the old content on disk until the first write-out.
void open_text_file(TextFile& file, Text name, TextFileMode mode,
                    CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE()));

// The next field of a file open for reading. No field before the end of the
// data ends the run with "Input past end of file"; a field that would pass
// 32,767 bytes with "Out of string space".
Text read_field(TextFile& file);

// The first field of the file `name`, which is all the run reads of such a
// file: its open, the read and its close, three actions, each at `where`.
Text read_first_field(Text name,
                      CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE()));

// True when no byte is left or the next byte is Ctrl-Z; consumes nothing.
bool end_of_data(TextFile& file);

// Writes one record of three fields followed by CR LF. Each field goes out
// in a form that reads back as the same text; when none exists, the run ends
// with "Illegal function call" before any byte of the record is written.
void write_record(TextFile& file, const ParameterRecord& record);

// Writes out pending bytes and closes the file (one action); does nothing for
// a file that is not open. The file leaves the open files list even when the
// write-out fails.
void close_text_file(TextFile& file,
                     CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE()));

// Closes every file still in the open files list, writing out what is
// pending, without action checks: the text files' release at every end of
// the program, which each open registers (runtime/close_down.h). A file that
// fails leaves the list before its failure stop, so a repeated call cannot
// fail on it again.
void close_all_text_files();

// True when a file of that full name is in the open files list; with
// `writers_only`, only a file open for write_new or append counts.
bool text_file_is_open(const char* full_name, bool writers_only = false);

} // namespace vorni
