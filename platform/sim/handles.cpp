/*
 * Keeps the process's open handles and makes the device information word for what a handle refers
 * to. A handle is an index into the table, and an empty slot is a free handle. open_file_for
 * builds the record that add stores; find then leads into the table itself, so changes made
 * through its pointer last until the slot is closed or replaced.
 */
#include "platform/sim/handles.h"

namespace vorni::sim {

// Shares the entry's bytes instead of copying them, so handles on one file see each other's writes
// and the bytes outlive a deleted entry.
OpenFile open_file_for(const Resolved& where, FileAccess access) {
    return OpenFile{.device = std::nullopt,
                    .bytes = where.entry->bytes,
                    .drive = where.drive,
                    .full_name = where.full_name,
                    .access = access};
}

namespace {
// The high byte comes from the device's attribute word, whose bit 15 marks
// a character device.
constexpr uint16_t device_attribute_character = 0x8000;
constexpr uint16_t device_eof_clear = 0x0040; // bit 6 for a device: not at end of input
constexpr uint16_t device_special = 0x0010;   // bit 4: the console's fast output
constexpr uint16_t file_not_written = 0x0040; // bit 6 for a file
} // namespace

uint16_t device_information(const OpenFile& open_file) {
    if (!open_file.device) {
        // An unwritten file on C gives 2 | 40h = 42h, and 2 once it is written.
        const uint16_t drive_number = uint16_t(open_file.drive - 'A');
        return open_file.written ? drive_number : uint16_t(drive_number | file_not_written);
    }
    if (*open_file.device == Device::console)
        return device_attribute_character | device_is_character | device_eof_clear |
               device_special | device_console_input | device_console_output;
    return device_attribute_character | device_is_character | device_eof_clear |
           (open_file.raw ? device_raw_mode : 0);
}

Handles::Handles() {
    const Device standard[] = {Device::console, Device::console, Device::console, Device::auxiliary,
                               Device::printer};
    for (size_t i = 0; i < 5; ++i) {
        OpenFile device;
        device.device = standard[i];
        device.full_name = standard[i] == Device::console     ? "CON"
                           : standard[i] == Device::auxiliary ? "AUX"
                                                              : "PRN";
        table_[i] = device;
    }
}

std::optional<FileHandle> Handles::add(OpenFile open_file) {
    for (size_t i = 0; i < count; ++i) {
        if (!table_[i]) {
            table_[i] = std::move(open_file);
            return FileHandle(i);
        }
    }
    return std::nullopt;
}

OpenFile* Handles::find(FileHandle handle) {
    // A closed slot and a number out of range look the same to callers.
    if (handle >= count || !table_[handle]) return nullptr;
    return &*table_[handle];
}

bool Handles::close(FileHandle handle) {
    if (!find(handle)) return false;
    table_[handle].reset();
    return true;
}

void Handles::replace(FileHandle handle, OpenFile open_file) {
    // Also fills a closed slot; a number out of range throws.
    table_.at(handle) = std::move(open_file);
}

size_t Handles::in_use() const {
    size_t used = 0;
    for (const std::optional<OpenFile>& entry : table_) used += entry.has_value();
    return used;
}

} // namespace vorni::sim
