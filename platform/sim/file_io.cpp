#include "platform/sim/file_io.h"

#include <algorithm>
#include <cstring>

namespace vorni::sim {

uint16_t read_bytes(OpenFile& open_file, uint8_t* buffer, uint16_t count) {
    if (open_file.device) return 0;
    const std::string& bytes = *open_file.bytes;
    if (open_file.position >= bytes.size()) return 0;
    const uint16_t taken = uint16_t(std::min<size_t>(count, bytes.size() - open_file.position));
    std::memcpy(buffer, bytes.data() + open_file.position, taken);
    open_file.position += taken;
    return taken;
}

uint16_t write_bytes(Machine& machine, OpenFile& open_file, const uint8_t* bytes, uint16_t count) {
    if (open_file.device) {
        if (*open_file.device == Device::console)
            for (uint16_t i = 0; i < count; ++i) machine.append_console(bytes[i]);
        return count;
    }
    std::string& file = *open_file.bytes;
    FileSystem& fs = machine.fs();
    const char drive = open_file.drive;
    const uint64_t free = fs.free_bytes(drive);
    const uint64_t taken = fs.allocated_bytes(drive, file.size());
    open_file.written = true;
    if (count == 0) {
        // The file ends here: cut it, or stretch it to here when the
        // position lies beyond its end.
        if (open_file.position < file.size()) {
            fs.set_free_bytes(drive, free + taken - fs.allocated_bytes(drive, open_file.position));
            file.resize(open_file.position);
        } else {
            if (open_file.position > fs.reach(drive, file.size())) return 0;
            fs.set_free_bytes(drive,
                              free - (fs.allocated_bytes(drive, open_file.position) - taken));
            file.resize(open_file.position, '\0');
        }
        return 0;
    }
    const uint64_t end =
        std::min(uint64_t(open_file.position) + count, fs.reach(drive, file.size()));
    if (end <= open_file.position) return 0;
    const uint16_t stored = uint16_t(end - open_file.position);
    const size_t stored_end = size_t(end);
    if (stored_end > file.size()) {
        fs.set_free_bytes(drive, free - (fs.allocated_bytes(drive, stored_end) - taken));
        file.resize(stored_end, '\0');
    }
    std::memcpy(file.data() + open_file.position, bytes, stored);
    open_file.position = uint32_t(stored_end);
    return stored;
}

} // namespace vorni::sim
