#include "tools/vorni_sim/places.h"

#include "core/code_place.h"

namespace vorni::tool {

namespace {
// Written by the build from the folders of the logic (logic_files.inc).
constexpr const char* files[] = {
#include "logic_files.inc"
};
} // namespace

std::span<const char* const> logic_source_files() {
    return files;
}

std::optional<SourcePlace> source_place(uint16_t file_id, uint16_t line) {
    for (const char* file : files)
        if (code_file_id(file) == file_id) return SourcePlace{file, line};
    return std::nullopt;
}

} // namespace vorni::tool
