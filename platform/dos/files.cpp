// File services of DOS: one thin call each, DOS's error code (AX) on carry.
#include "platform/files.h"

#include "platform/dos/registers.h"

namespace vorni {

using dos::ax_of;
using dos::call_dos;
using dos::high_byte;
using dos::low_byte;
using dos::offset_of;
using dos::Registers;

namespace {
DosStatus status_of(bool carry, const Registers& r) {
    if (carry) return {DosError(r.ax)};
    return {};
}

template <class T>
DosResult<T> result_of(bool carry, const Registers& r, T value) {
    if (carry) return {T{}, DosError(r.ax)};
    return {value};
}

DosStatus status_after(uint16_t ax, uint16_t dx, uint16_t cx, uint16_t bx) {
    return {ax_of(ax, dx, cx, bx).error};
}

DosStatus status_after(dos::IndexRegisters r) {
    const bool carry = call_dos(r);
    return status_of(carry, r);
}

// The disk transfer area: `data` during a search, the PSP's default at
// offset 80h at every other time, so that the command tail stays as DOS
// wrote it and a program started later finds the usual DTA.
constexpr uint16_t default_transfer_area = 0x80;

void set_transfer_area(uint16_t offset) {
    (void)ax_of(0x1A00, offset);
}

DosStatus search(Registers r, FindData& data) {
    set_transfer_area(offset_of(&data));
    const bool carry = call_dos(r);
    set_transfer_area(default_transfer_area);
    return status_of(carry, r);
}
} // namespace

DosResult<FileHandle> dos_open(const char* name, FileAccess access) {
    return ax_of(uint16_t(0x3D00 | uint8_t(access)), offset_of(name));
}

DosResult<FileHandle> dos_create(const char* name, uint16_t attributes) {
    return ax_of(0x3C00, offset_of(name), attributes);
}

DosStatus dos_close(FileHandle handle) {
    return status_after(0x3E00, 0, 0, handle);
}

DosResult<uint16_t> dos_read(FileHandle handle, void* buffer, uint16_t count) {
    return ax_of(0x3F00, offset_of(buffer), count, handle);
}

DosResult<uint16_t> dos_write(FileHandle handle, const void* buffer, uint16_t count) {
    return ax_of(0x4000, offset_of(buffer), count, handle);
}

DosResult<uint32_t> dos_seek(FileHandle handle, SeekOrigin origin, int32_t offset) {
    Registers r{uint16_t(0x4200 | uint8_t(origin)), handle, uint16_t(uint32_t(offset) >> 16),
                uint16_t(offset)};
    const bool carry = call_dos(r);
    return result_of<uint32_t>(carry, r, (uint32_t(r.dx) << 16) | r.ax);
}

DosStatus dos_delete(const char* name) {
    return {ax_of(0x4100, offset_of(name)).error};
}

DosStatus dos_rename(const char* old_name, const char* new_name) {
    return status_after({{0x5600, 0, 0, offset_of(old_name)}, 0, offset_of(new_name)});
}

DosStatus dos_find_first(const char* pattern, uint16_t attributes, FindData& data) {
    return search({0x4E00, 0, attributes, offset_of(pattern)}, data);
}

DosStatus dos_find_next(FindData& data) {
    return search({0x4F00}, data);
}

DosResult<uint16_t> dos_device_info(FileHandle handle) {
    Registers r{0x4400, handle};
    const bool carry = call_dos(r);
    return result_of<uint16_t>(carry, r, r.dx);
}

DosStatus dos_set_device_info(FileHandle handle, uint16_t info) {
    return status_after(0x4401, low_byte(info), 0, handle);
}

ExtendedError dos_extended_error() {
    Registers r{0x5900};
    call_dos(r);
    return ExtendedError{r.ax, high_byte(r.bx), low_byte(r.bx), high_byte(r.cx)};
}

uint8_t dos_current_drive() {
    return low_byte(ax_of(0x1900).value);
}

bool dos_drive_exists(uint8_t drive_number) {
    return ax_of(0x3600, drive_number).value != 0xFFFF;
}

DosStatus dos_current_directory(uint8_t drive_number, char (&path)[64]) {
    return status_after({{0x4700, 0, 0, drive_number}, offset_of(path)});
}

void dos_disk_reset() {
    (void)ax_of(0x0D00);
}

} // namespace vorni
