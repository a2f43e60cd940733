/*
 * Hands zero-terminated text to DOS byte by byte, stopping before the terminator; an empty string
 * writes nothing.
 */
#include "runtime/console_output.h"

#include <cstdint>

#include "platform/console.h"

namespace vorni {

void write_console(const char* bytes) {
    while (*bytes) dos_direct_console_output(static_cast<uint8_t>(*bytes++));
}

void write_console_line_end() {
    write_console("\r\n");
}

} // namespace vorni
