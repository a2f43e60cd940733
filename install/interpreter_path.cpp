#include "install/interpreter_path.h"

#include <cstdint>

#include "core/bytes.h"
#include "platform/programs.h"

namespace vorni {

namespace {
constexpr char comspec[] = "COMSPEC=";
constexpr uint16_t comspec_length = 8;
} // namespace

// One walk over the strings: each is matched against "COMSPEC=" as far as it
// agrees, then skipped to its end; a string that ends before the match does
// so at the byte the match stopped on.
InterpreterPath interpreter_path() {
    InterpreterPath path{};
    uint16_t offset = 0;
    while (environment_byte(offset) != 0) {
        uint16_t i = 0;
        while (i < comspec_length && environment_byte(offset) == uint8_t(comspec[i])) ++i, ++offset;
        if (i == comspec_length) {
            uint16_t n = 0;
            for (uint8_t b; (b = environment_byte(offset)) != 0 && n + 1 < uint16_t(sizeof path.name);
                 ++n, ++offset)
                path.name[n] = static_cast<char>(b);
            return path;
        }
        while (environment_byte(offset++) != 0) {
        }
    }
    copy_bytes(path.name, "\\COMMAND.COM", 13);
    return path;
}

} // namespace vorni
