#include "install/interpreter_path.h"

#include <cstdint>

#include "core/bytes.h"
#include "platform/programs.h"

namespace vorni {

namespace {
constexpr char comspec[] = "COMSPEC=";
constexpr uint16_t comspec_length = 8;

bool string_begins_with_comspec(uint16_t offset) {
    for (uint16_t i = 0; i < comspec_length; ++i)
        if (environment_byte(static_cast<uint16_t>(offset + i)) != uint8_t(comspec[i]))
            return false;
    return true;
}
} // namespace

InterpreterPath interpreter_path() {
    InterpreterPath path{};
    uint16_t offset = 0;
    while (environment_byte(offset) != 0) {
        if (string_begins_with_comspec(offset)) {
            uint16_t from = static_cast<uint16_t>(offset + comspec_length);
            uint16_t n = 0;
            for (uint8_t b; (b = environment_byte(static_cast<uint16_t>(from + n))) != 0 &&
                            n + 1 < uint16_t(sizeof path.name);
                 ++n)
                path.name[n] = static_cast<char>(b);
            path.name[n] = 0;
            return path;
        }
        while (environment_byte(offset) != 0) ++offset;
        ++offset;
    }
    copy_bytes(path.name, "\\COMMAND.COM", 13);
    return path;
}

} // namespace vorni
