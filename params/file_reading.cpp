#include "core/failure_stop.h"
#include "params/text_file.h"
#include "params/text_file_detail.h"
#include "platform/files.h"

namespace vorni {

namespace detail {
bool next_byte(TextFile& file, uint8_t& byte) {
    if (!file.readable) return false;
    if (file.position == file.fill) {
        DosResult<uint16_t> got = dos_read(file.handle, file.buffer, text_file_buffer_bytes);
        if (!got.ok()) failure_stop(read_write_failure());
        file.fill = got.value;
        file.position = 0;
        if (got.value == 0) {
            file.readable = false;
            return false;
        }
    }
    if (file.buffer[file.position] == ctrl_z) {
        file.readable = false;
        return false;
    }
    byte = file.buffer[file.position++];
    return true;
}

void give_back_byte(TextFile& file) {
    --file.position;
}
} // namespace detail

bool end_of_data(TextFile& file) {
    uint8_t byte = 0;
    if (!detail::next_byte(file, byte)) return true;
    detail::give_back_byte(file);
    return false;
}

} // namespace vorni
