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

// The default control blocks for PSP:5Ch and 6Ch, parsed from the first and
// second word of a command tail, and AX on a program's entry: AL FFh when the
// drive the first block names is invalid, AH likewise for the second.
struct ControlBlocks {
    FileControlBlock first{};
    FileControlBlock second{};
    uint16_t entry_ax = 0;
};

// What the checks found out about the main program before the hand-off.
// The name last: the other fields then lie near the start of a frame, in
// reach of one-byte displacements.
struct MainProgram {
    uint8_t name_bytes;        // full_name's bytes, its zero included
    bool is_exe;               // the first 28 bytes begin with "MZ"
    uint16_t header_words[14]; // those 28 bytes, when is_exe
    uint32_t need_paragraphs;  // memory the image needs, without the PSP
    uint32_t size_paragraphs;  // the file's size, rounded up
    // What DOS writes of the file when it loads it (an EXE's whole pages
    // after the header, at most the file's rest; a memory image's bytes).
    uint32_t load_paragraphs;
    ControlBlocks blocks; // from the upgrade program's own command tail
    char full_name[132];  // ASCIIZ, upper case, with its extension
};

// The loader waits at the top of the process's block while DOS loads the
// main program: its code, messages and fixed data, the program's name, and a
// stack for the DOS call. It must lie above all that the load writes.
inline constexpr uint16_t loader_fixed_bytes = 224;
inline constexpr uint16_t loader_stack_bytes = 128;
constexpr uint16_t loader_paragraphs(const MainProgram& program) {
    return uint16_t((loader_fixed_bytes + program.name_bytes + loader_stack_bytes + 15) / 16);
}

// Whether the main program fits a process block of `block_paragraphs` (from
// the PSP): its process header with its memory need, and the loader above the
// process header and what DOS writes of the image.
constexpr bool main_program_fits(const MainProgram& program, uint32_t block_paragraphs) {
    constexpr uint32_t psp_paragraphs = 16;
    return block_paragraphs >= psp_paragraphs + program.need_paragraphs &&
           block_paragraphs >=
               psp_paragraphs + program.load_paragraphs + loader_paragraphs(program);
}

// Replaces this program by the main program inside the same process: sets up
// its environment block, handle table, command tail, control blocks, DTA and
// registers, loads it over this program (load overlay) and starts it. Its
// failures end the process with exit code 7, 8 or 255 as DOS mechanics give
// them; it never returns.
[[noreturn]] void replace_program(const MainProgram& program);

} // namespace vorni
