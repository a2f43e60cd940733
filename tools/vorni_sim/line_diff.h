#pragma once
// Unified diffs of two texts, line by line (lines end at a line feed, which
// belongs to the line), as diff -u writes its hunks.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorni::tool {

// The hunks ("@@ -1,4 +1,5 @@" and the lines with ' ', '-' or '+') that
// turn `before` into `after`, with `context` unchanged lines around each
// change; empty when the texts are equal. A last line without its line feed
// is followed by "\ No newline at end of file". Nothing when more than
// `max_changed_lines` lines are removed and added in all: such a diff is
// too long to read, and finding it takes time that grows as its square.
std::optional<std::string> unified_diff(std::string_view before, std::string_view after,
                                        size_t context = 3, size_t max_changed_lines = 2000);

} // namespace vorni::tool
