#pragma once
// A place in the program's source, shown as the location of a failure report.
// It is the same in the DOS build and on the simulated PC, so a report reads
// alike on both: a 16-bit hash of the source file's base name and the line.
#include <cstdint>

namespace vorni {

struct CodePlace {
    uint16_t file_id = 0;
    uint16_t line = 0;

    // The caller's place: use as a default argument so that it names the call site.
    static consteval CodePlace here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
        const char* base = file;
        for (const char* p = file; *p; ++p)
            if (*p == '/' || *p == '\\') base = p + 1;
        uint32_t hash = 2166136261u;
        for (const char* p = base; *p; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
        return CodePlace{static_cast<uint16_t>(hash ^ (hash >> 16)), static_cast<uint16_t>(line)};
    }
};

} // namespace vorni
