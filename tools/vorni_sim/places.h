#pragma once
// The source place that a failure report's location names: its segment is
// the file id of a source file of the program's logic, its offset the line
// (core/code_place.h). The list of files is the build's own.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vorni::tool {

struct SourcePlace {
    std::string file; // relative to the source tree: "upgrade/locations.cpp"
    unsigned line = 0;
};

// Every source file of the program's logic, relative to the source tree.
std::span<const char* const> logic_source_files();

// The file and line of a location; none when no logic file has that id.
std::optional<SourcePlace> source_place(uint16_t file_id, uint16_t line);

} // namespace vorni::tool
