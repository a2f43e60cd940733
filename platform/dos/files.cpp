// File services of DOS: one thin call each, DOS's error code (AX) on carry.
#include "platform/files.h"

#include "platform/dos/registers.h"

namespace vorni {

using dos::call_dos;
using dos::high_byte;
using dos::low_byte;
using dos::offset_of;
using dos::registers_with;

namespace {
DosStatus status_of(bool carry, const dos::Registers& r) {
    if (carry) return {DosError(r.ax)};
    return {};
}

template <class T>
DosResult<T> result_of(bool carry, const dos::Registers& r, T value) {
    if (carry) return {T{}, DosError(r.ax)};
    return {value};
}

// The disk transfer area: `data` during a search, the PSP's default at
// offset 80h at every other time, so that the command tail stays as DOS
// wrote it and a program started later finds the usual DTA.
constexpr uint16_t default_transfer_area = 0x80;

void set_transfer_area(uint16_t offset) {
    dos::Registers r = registers_with(0x1A00);
    r.dx = offset;
    call_dos(r);
}

DosStatus search(dos::Registers& r, FindData& data) {
    set_transfer_area(offset_of(&data));
    bool carry = call_dos(r);
    set_transfer_area(default_transfer_area);
    return status_of(carry, r);
}
} // namespace

DosResult<FileHandle> dos_open(const char* name, FileAccess access) {
    dos::Registers r = registers_with(0x3D00 | static_cast<uint8_t>(access));
    r.dx = offset_of(name);
    bool carry = call_dos(r);
    return result_of<FileHandle>(carry, r, r.ax);
}

DosResult<FileHandle> dos_create(const char* name, uint16_t attributes) {
    dos::Registers r = registers_with(0x3C00);
    r.cx = attributes;
    r.dx = offset_of(name);
    bool carry = call_dos(r);
    return result_of<FileHandle>(carry, r, r.ax);
}

DosStatus dos_close(FileHandle handle) {
    dos::Registers r = registers_with(0x3E00);
    r.bx = handle;
    bool carry = call_dos(r);
    return status_of(carry, r);
}

DosResult<uint16_t> dos_read(FileHandle handle, void* buffer, uint16_t count) {
    dos::Registers r = registers_with(0x3F00);
    r.bx = handle;
    r.cx = count;
    r.dx = offset_of(buffer);
    bool carry = call_dos(r);
    return result_of<uint16_t>(carry, r, r.ax);
}

DosResult<uint16_t> dos_write(FileHandle handle, const void* buffer, uint16_t count) {
    dos::Registers r = registers_with(0x4000);
    r.bx = handle;
    r.cx = count;
    r.dx = offset_of(buffer);
    bool carry = call_dos(r);
    return result_of<uint16_t>(carry, r, r.ax);
}

DosResult<uint32_t> dos_seek(FileHandle handle, SeekOrigin origin, int32_t offset) {
    dos::Registers r = registers_with(0x4200 | static_cast<uint8_t>(origin));
    r.bx = handle;
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    r.dx = static_cast<uint16_t>(offset);
    bool carry = call_dos(r);
    return result_of<uint32_t>(carry, r, (uint32_t(r.dx) << 16) | r.ax);
}

DosStatus dos_delete(const char* name) {
    dos::Registers r = registers_with(0x4100);
    r.dx = offset_of(name);
    bool carry = call_dos(r);
    return status_of(carry, r);
}

DosStatus dos_rename(const char* old_name, const char* new_name) {
    dos::Registers r = registers_with(0x5600);
    r.dx = offset_of(old_name);
    r.di = offset_of(new_name);
    bool carry = call_dos(r);
    return status_of(carry, r);
}

DosStatus dos_find_first(const char* pattern, uint16_t attributes, FindData& data) {
    dos::Registers r = registers_with(0x4E00);
    r.cx = attributes;
    r.dx = offset_of(pattern);
    return search(r, data);
}

DosStatus dos_find_next(FindData& data) {
    dos::Registers r = registers_with(0x4F00);
    return search(r, data);
}

DosResult<uint16_t> dos_device_info(FileHandle handle) {
    dos::Registers r = registers_with(0x4400);
    r.bx = handle;
    bool carry = call_dos(r);
    return result_of<uint16_t>(carry, r, r.dx);
}

DosStatus dos_set_device_info(FileHandle handle, uint16_t info) {
    dos::Registers r = registers_with(0x4401);
    r.bx = handle;
    r.dx = low_byte(info);
    return status_of(call_dos(r), r);
}

ExtendedError dos_extended_error() {
    dos::Registers r = registers_with(0x5900);
    call_dos(r);
    return ExtendedError{r.ax, high_byte(r.bx), low_byte(r.bx), high_byte(r.cx)};
}

uint8_t dos_current_drive() {
    dos::Registers r = registers_with(0x1900);
    call_dos(r);
    return low_byte(r.ax);
}

bool dos_drive_exists(uint8_t drive_number) {
    dos::Registers r = registers_with(0x3600);
    r.dx = drive_number;
    call_dos(r);
    return r.ax != 0xFFFF;
}

DosStatus dos_current_directory(uint8_t drive_number, char (&path)[64]) {
    dos::Registers r = registers_with(0x4700);
    r.dx = drive_number;
    r.si = offset_of(path);
    bool carry = call_dos(r);
    return status_of(carry, r);
}

void dos_disk_reset() {
    dos::Registers r = registers_with(0x0D00);
    call_dos(r);
}

} // namespace vorni
