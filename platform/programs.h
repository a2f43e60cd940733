#pragma once
// Starting programs: the environment, the file-name parser, load-and-execute
// of the command interpreter, and the replacement of this program by the
// suite's main program.
#include <cstdint>

#include "platform/dos_error.h"

namespace vorni {

// One byte of the program's environment block (PSP:2Ch), from its start.
uint8_t environment_byte(uint16_t offset);

// A default file control block as INT 21h AH=29h fills it (37 bytes leave
// room for the extended fields DOS may touch).
struct FileControlBlock {
    uint8_t bytes[37];
};

// INT 21h AH=29h: parses one file name at `text` into `fcb` with the parse
// flags in `flags` (bit 0: skip leading separators). Returns the number of
// bytes consumed; `drive_invalid` is set when AL came back FFh. DOS reads the
// second byte for a drive's colon even when the first ends the name: `text`
// holds at least two bytes.
uint16_t dos_parse_file_name(const char* text, uint8_t flags, FileControlBlock& fcb,
                             bool& drive_invalid);

// A command tail: length byte, up to 127 characters, carriage return. The
// program's own command lines give at most 126 ("/C " and 123), so that the
// carriage return stays inside the process header.
struct CommandTail {
    uint8_t bytes[129];
};

// The command tail this program was started with (PSP:80h): length byte,
// the characters, carriage return.
CommandTail own_command_tail();

// INT 21h AX=4B00h: runs `program` (ASCIIZ) as a child with a copy of this
// program's environment, the tail and the two control blocks, and waits for
// it to end.
DosStatus dos_execute(const char* program, const CommandTail& tail, const FileControlBlock& first,
                      const FileControlBlock& second);

// What the checks found out about the main program before the hand-off.
struct MainProgram {
    char full_name[132];       // ASCIIZ, upper case, with its extension
    bool is_exe;               // the first 28 bytes begin with "MZ"
    uint16_t header_words[14]; // those 28 bytes, when is_exe
    uint32_t need_paragraphs;  // memory the image needs, without the PSP
    uint32_t size_paragraphs;  // the file's size, rounded up
    // The default control blocks for PSP:5Ch and 6Ch, parsed from the first
    // and second word of the command tail, and AX on entry (AL, AH FFh for an
    // invalid drive in the first, second block).
    FileControlBlock first_block;
    FileControlBlock second_block;
    uint16_t entry_ax;
};

// Replaces this program by the main program inside the same process: sets up
// its environment block, handle table, command tail, control blocks, DTA and
// registers, loads it over this program (load overlay) and starts it. Its
// failures end the process with exit code 7, 8 or 255 as DOS mechanics give
// them; it never returns.
[[noreturn]] void replace_program(const MainProgram& program);

} // namespace vorni
