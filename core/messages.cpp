#include "core/messages.h"

namespace vorni {

namespace {
// Each message's text behind its number, one after the other; the last,
// behind number 0, is the text of every number without one of its own.
// clang-format off
constexpr char table[] =
    "\x05" "Illegal function call\0"
    "\x06" "Overflow\0"
    "\x07" "Out of memory\0"
    "\x0B" "Division by zero\0"
    "\x0E" "Out of string space\0"
    "\x18" "Device timeout\0"
    "\x19" "Device fault\0"
    "\x1B" "Out of paper\0"
    "\x35" "File not found\0"
    "\x36" "Bad file mode\0"
    "\x37" "File already open\0"
    "\x39" "Device I/O error\0"
    "\x3A" "File already exists\0"
    "\x3D" "Disk full\0"
    "\x3E" "Input past end of file\0"
    "\x40" "Bad file name\0"
    "\x43" "Too many files\0"
    "\x44" "Device unavailable\0"
    "\x46" "Permission denied\0"
    "\x47" "Disk not ready\0"
    "\x48" "Disk-media error\0"
    "\x4A" "Rename across disks\0"
    "\x4B" "Path/File access error\0"
    "\x4C" "Path not found\0"
    "\xFA" "DOS memory-arena error\0"
    "\xFB" "Far heap corrupt\0"
    "\x00" "Unprintable error";
// clang-format on
} // namespace

const char* message_text(Message message) {
    const char* p = table;
    while (*p != 0 && uint8_t(*p) != uint8_t(message))
        while (*p++ != 0) { // the number, then the text up to its NUL
        }
    return p + 1;
}

bool is_memory_chain_message(Message message) {
    return message == Message::dos_memory_arena_error || message == Message::far_heap_corrupt;
}

} // namespace vorni
