#pragma once
// Texts of the string space as host strings and back, for the tests and the
// fuzzers.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.h"

namespace vorni::test {

inline std::string as_string(Text text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// A text in the string space holding exactly `bytes` (NULs included).
inline Text as_text(std::string_view bytes) {
    TextBuilder builder;
    for (char c : bytes) builder.append(static_cast<uint8_t>(c));
    return builder.finish();
}

} // namespace vorni::test
