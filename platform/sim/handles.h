#pragma once
// The process's handle table: 20 handles, 0 to 4 the standard devices
// (input, output, error, auxiliary, printer). Standard input and output are
// the console unless redirected to a file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/sim/hardware/file_system.h"

namespace vorni::sim {

enum class Device : uint8_t { console, auxiliary, printer };

// What one handle refers to: a device, or a file with its position.
struct OpenFile {
    std::optional<Device> device;
    std::shared_ptr<std::string> bytes; // the file's bytes, shared with its entry
    char drive = 'C';
    std::string full_name; // "C:\SUITE\PATH.DAT"
    FileAccess access = FileAccess::read_write;
    uint32_t position = 0;
    bool written = false; // since it was opened
    bool raw = false;     // a character device in raw mode (AX=4401h)

    bool can_read() const { return access != FileAccess::write_only; }
    bool can_write() const { return access != FileAccess::read_only; }
};

// What a handle opened with `access` on the existing file that `where` leads
// to refers to, at the file's start.
OpenFile open_file_for(const Resolved& where, FileAccess access);

// The device information word of AX=4400h: 80D3h for the console (input
// and output bits, character device), 80C0h for the other devices, and for
// a file the drive number (0 for A) with bit 6 set while it is unwritten.
uint16_t device_information(const OpenFile& open_file);

class Handles {
  public:
    static constexpr size_t count = 20;

    // Starts with the five standard devices open.
    Handles();

    // The lowest free handle now refers to `open_file`; nothing when all 20
    // are in use.
    std::optional<FileHandle> add(OpenFile open_file);
    OpenFile* find(FileHandle handle);
    bool close(FileHandle handle);
    // Handle `handle` now refers to `open_file` (redirection).
    void replace(FileHandle handle, OpenFile open_file);
    // Handles in use, the standard five included.
    size_t in_use() const;

  private:
    std::array<std::optional<OpenFile>, count> table_;
};

} // namespace vorni::sim
