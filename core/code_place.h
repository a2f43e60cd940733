#pragma once
// A place in the program's source, shown as the location of a failure report
// (segment:offset = file id:line). It is the same in the DOS build and on the
// simulated PC, so a report reads alike on both; vorni-sim --place names the
// file and line of a location.
#include <cstdint>

namespace vorni {

// The file id of a source path: a 16-bit hash of its last two components
// ("upgrade/locations.cpp"), so that it does not depend on where the tree
// lies.
constexpr uint16_t code_file_id(const char* path) {
    const char* start = path;
    const char* last = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p != '/' && *p != '\\') continue;
        if (last) start = last + 1;
        last = p;
    }
    uint32_t hash = 2166136261u;
    for (const char* p = start; *p; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    return static_cast<uint16_t>(hash ^ (hash >> 16));
}

struct CodePlace {
    uint16_t file_id = 0;
    uint16_t line = 0;

    constexpr CodePlace() = default;
    // As a default argument,
    // `CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE())`
    // names the call site; both builds fold it to one 32-bit constant there.
    static constexpr CodePlace at(const char* file, unsigned line_number) {
        CodePlace p;
        p.file_id = code_file_id(file);
        p.line = static_cast<uint16_t>(line_number);
        return p;
    }
};

} // namespace vorni
