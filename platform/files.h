#pragma once
// File services of DOS (INT 21h). Names are ASCIIZ DOS names; every call
// gives DOS's outcome unchanged, the logic decides what it means.
#include <cstdint>

#include "platform/dos_error.h"

namespace vorni {

using FileHandle = uint16_t;
inline constexpr FileHandle standard_input = 0;
inline constexpr FileHandle standard_output = 1;

enum class FileAccess : uint8_t { read_only = 0, write_only = 1, read_write = 2 };
enum class SeekOrigin : uint8_t { start = 0, current = 1, end = 2 };

// Attribute bits of a directory entry.
inline constexpr uint8_t attribute_read_only = 0x01;
inline constexpr uint8_t attribute_hidden = 0x02;
inline constexpr uint8_t attribute_system = 0x04;
inline constexpr uint8_t attribute_directory = 0x10;
inline constexpr uint8_t attribute_archive = 0x20;
// What find-first gives for the name of a character device ("PRN", "NUL"),
// which it finds in any directory and with any extension.
inline constexpr uint8_t attribute_device = 0x40;

// Device information bits (INT 21h AX=4400h).
inline constexpr uint16_t device_is_character = 0x0080;
inline constexpr uint16_t device_console_input = 0x0001;
inline constexpr uint16_t device_console_output = 0x0002;
inline constexpr uint16_t device_raw_mode = 0x0020;

// The disk transfer area as find-first and find-next fill it.
struct FindData {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
} __attribute__((packed));
static_assert(sizeof(FindData) == 43);

struct ExtendedError {
    uint16_t code; // AX
    uint8_t error_class;
    uint8_t action;
    uint8_t locus;
};

// INT 21h AH=3Dh: open an existing file with the given access, no sharing flags.
DosResult<FileHandle> dos_open(const char* name, FileAccess access);
// INT 21h AH=3Ch: create or empty a file with the given attributes.
DosResult<FileHandle> dos_create(const char* name, uint16_t attributes);
// INT 21h AH=3Eh.
DosStatus dos_close(FileHandle handle);
// INT 21h AH=3Fh: the number of bytes read (0 at the end of the file).
DosResult<uint16_t> dos_read(FileHandle handle, void* buffer, uint16_t count);
// INT 21h AH=40h: the number of bytes written; a count of 0 cuts the file at
// the current position.
DosResult<uint16_t> dos_write(FileHandle handle, const void* buffer, uint16_t count);
// INT 21h AH=42h: the new position from the start of the file.
DosResult<uint32_t> dos_seek(FileHandle handle, SeekOrigin origin, int32_t offset);
// INT 21h AH=41h.
DosStatus dos_delete(const char* name);
// INT 21h AH=56h.
DosStatus dos_rename(const char* old_name, const char* new_name);
// INT 21h AH=4Eh, with `data` as the disk transfer area (AH=1Ah) so that the
// command tail at PSP:80h is never overwritten.
DosStatus dos_find_first(const char* pattern, uint16_t attributes, FindData& data);
// INT 21h AH=4Fh, continuing the search held in `data`.
DosStatus dos_find_next(FindData& data);
// INT 21h AX=4400h: the device information word (DX).
DosResult<uint16_t> dos_device_info(FileHandle handle);
// INT 21h AX=4401h: sets the device information word of a character device
// (only its low byte counts; DH goes in as 0).
DosStatus dos_set_device_info(FileHandle handle, uint16_t info);
// INT 21h AH=59h, BX=0: the extended error of the last failed call.
ExtendedError dos_extended_error();
// INT 21h AH=19h: the current drive, 0 for A.
uint8_t dos_current_drive();
// INT 21h AH=36h: false when DOS answers FFFFh (no such drive). Drive 1 is A.
bool dos_drive_exists(uint8_t drive_number);
// INT 21h AH=47h: the current directory of the drive (1 is A) without drive
// and leading backslash, as DOS writes it into a 64-byte buffer.
DosStatus dos_current_directory(uint8_t drive_number, char (&path)[64]);
// INT 21h AH=0Dh.
void dos_disk_reset();

} // namespace vorni
