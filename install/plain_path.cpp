#include "install/plain_path.h"

#include <cstdint>

#include "core/failure_stop.h"

namespace vorni {

namespace {
bool is_plain_path_byte(uint8_t byte, uint16_t index) {
    if (byte <= 0x20) return false;
    switch (byte) {
    case '*':
    case '?':
    case '"':
    case '%':
    case '+':
    case ',':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|': return false;
    case ':': return index == 1;
    default: return true;
    }
}
} // namespace

void require_plain_path(Text part) {
    for (uint16_t i = 0; i < part.size(); ++i)
        if (!is_plain_path_byte(part[i], i)) failure_stop(Message::bad_file_name);
}

} // namespace vorni
