#include "core/bytes.h"
#include "core/failure_stop.h"
#include "params/text_file.h"
#include "params/text_file_detail.h"
#include "platform/files.h"

namespace vorni {

namespace detail {
bool refill_if_empty(TextFile& file) {
    if (file.position < file.fill) return true;
    if (!file.readable) return false;
    DosResult<uint16_t> got = dos_read(file.handle, file.buffer, text_file_buffer_bytes);
    if (!got.ok()) failure_stop(read_write_failure());
    file.position = 0;
    file.fill = find_byte(file.buffer, got.value, ctrl_z);
    file.readable = file.fill == got.value && got.value > 0;
    file.next_nul = find_byte(file.buffer, file.fill, 0x00);
    return file.fill > 0;
}
} // namespace detail

// A call of its own: each record loop asks it once a record.
[[gnu::noinline]] bool end_of_data(TextFile& file) {
    uint8_t byte = 0;
    if (!detail::next_byte(file, byte)) return true;
    detail::give_back_byte(file);
    return false;
}

} // namespace vorni
