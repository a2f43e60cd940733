#pragma once
// Writes what runs changed back into the host trees, all or nothing.
//
// Every new or changed file is first written beside its final name under a
// name of its own (a created directory with everything in it), so that no
// name the tree holds is touched while space or permission can still run
// out. Then each removed or replaced entry is renamed aside and each staged
// one renamed into place, every entry checked first to be the one that was
// loaded; a failure there renames everything back. Only after all of it
// are the entries set aside deleted. Renames replace names, never write
// through them: a symbolic link put in place meanwhile is never followed,
// and a file with other hard links keeps its bytes under those.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/sim/host_tree/host_calls.h"
#include "platform/sim/host_tree/host_tree.h"
#include "platform/sim/host_tree/tree_changes.h"

namespace vorni::sim {

// One drive's tree and what a run changed in it.
struct DriveChanges {
    char letter = 'C';
    const HostTree* tree = nullptr;
    std::vector<TreeChange> changes;
};

struct WriteBackResult {
    // Empty when every change was written. Otherwise why not: the host
    // trees are then as they were (but for what `left_behind` names).
    std::string failure;
    // What the write-back could not clean up after itself: entries set
    // aside, or staged ones, under their own names.
    std::vector<std::filesystem::path> left_behind;
};

// A changed file keeps its permission bits, owner and group, less the
// write bits when the run made it read-only (the owner's write bit added
// when it made it writable); a created file gets what the umask leaves of
// 0666, less the write bits for a read-only one. Unchanged entries are
// never touched; when the write-back fails, the directories it worked in
// get their times back.
WriteBackResult write_back(std::span<const DriveChanges> drives,
                           HostCalls& calls = real_host_calls());

} // namespace vorni::sim
