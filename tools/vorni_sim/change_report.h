#pragma once
// What a run changed in the drives, as a reader wants it: the list of
// entries created, changed and deleted, and the unified diffs of the text
// files among them; the parameter file's first, then in drive order.
#include <span>
#include <string>

#include "platform/sim/host_tree/write_back.h"

namespace vorni::tool {

// "  create C:\SUITE\MORVAK02.EXE" and so on, one a line; a directory ends
// in a backslash, a change of the read-only attribute says so.
std::string change_list(std::span<const sim::DriveChanges> drives);

// "--- HOST_PATH", "+++ HOST_PATH" (/dev/null for a created or deleted
// file) and the hunks, for each file whose bytes changed. A file with a
// NUL byte is binary and only said to differ.
std::string change_diffs(std::span<const sim::DriveChanges> drives);

} // namespace vorni::tool
