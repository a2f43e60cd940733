#pragma once
// What a run changed on a drive: the drive's entries afterwards against the
// host tree it was loaded from, entry by entry.
#include <string>
#include <vector>

#include "platform/sim/hardware/file_system.h"
#include "platform/sim/host_tree/host_tree.h"

namespace vorni::sim {

enum class ChangeKind : uint8_t { create, change, remove };

// One entry created, changed (its bytes or its read-only attribute) or
// removed. A file that became a directory, or the other way round, is a
// removal and a creation. The entries inside a created or removed
// directory are changes of their own, listed after it.
struct TreeChange {
    ChangeKind kind = ChangeKind::change;
    std::string dos_path;              // "SUITE\_DAT\STELMIDA.DAT", from the root
    std::string host_path;             // where it is, or is to be, on the host
    const HostEntry* before = nullptr; // as loaded; null for a creation
    const DosEntry* after = nullptr;   // as the run left it; null for a removal
    // The loaded directories from the root down to the one that holds the
    // entry; empty when that directory is created too.
    std::vector<const HostEntry*> host_dirs;

    bool is_directory() const { return after ? after->is_directory() : before->is_directory(); }
};

// The changes in the drive's order: a directory before what it holds, the
// entries of a directory by DOS name. Relies on `drive_root` holding only
// what the sim's file services make (8.3 names, one entry per name).
std::vector<TreeChange> tree_changes(const HostTree& tree, const DosEntry& drive_root);

} // namespace vorni::sim
