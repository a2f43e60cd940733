/*
 * Builds the two texts that report a run's changes, a list and a set of diffs. Both walk the
 * sequence that in_report_order makes, so an entry has the same relative place in each text. That
 * sequence points into the caller's DriveChanges, which must stay alive and unmoved while a text
 * is built. The list names each entry; the diffs leave out directories and files whose bytes are
 * equal.
 */
#include "tools/vorni_sim/change_report.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "params/parameter_operations.h"
#include "tools/vorni_sim/line_diff.h"

namespace vorni::tool {

namespace {

struct Listed {
    char letter;
    const sim::TreeChange* change;
};

// Only the last part of the path counts, so the directory does not matter. The wanted name is
// raised to capitals but the path is not: a lower-case path would not match.
bool is_parameter_file(const sim::TreeChange& change) {
    const size_t slash = change.dos_path.rfind('\\');
    const std::string name = change.dos_path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string_view wanted = parameter_file_name;
    // The lengths must agree first, as std::equal reads as many characters from wanted as name
    // has.
    return name.size() == wanted.size() &&
           std::equal(name.begin(), name.end(), wanted.begin(),
                      [](char a, char b) { return a == char(std::toupper((unsigned char)b)); });
}

std::vector<Listed> in_report_order(std::span<const sim::DriveChanges> drives) {
    std::vector<Listed> listed;
    // Two passes instead of a sort: each keeps the order of the drives and the order within a
    // drive.
    for (bool parameter_files : {true, false})
        for (const sim::DriveChanges& drive : drives)
            for (const sim::TreeChange& change : drive.changes)
                if (is_parameter_file(change) == parameter_files)
                    listed.push_back({drive.letter, &change});
    return listed;
}

const char* verb(sim::ChangeKind kind) {
    switch (kind) {
    case sim::ChangeKind::create: return "create";
    case sim::ChangeKind::change: return "change";
    case sim::ChangeKind::remove: return "delete";
    }
    return "";
}

const std::string& bytes_before(const sim::TreeChange& change) {
    // The reference returned must outlive the call, so an entry without earlier bytes gets this
    // lasting empty string.
    static const std::string none;
    return change.before ? change.before->bytes : none;
}

const std::string& bytes_after(const sim::TreeChange& change) {
    static const std::string none;
    return change.after ? *change.after->bytes : none;
}

} // namespace

std::string change_list(std::span<const sim::DriveChanges> drives) {
    std::string text;
    for (const Listed& listed : in_report_order(drives)) {
        const sim::TreeChange& change = *listed.change;
        text +=
            std::string("  ") + verb(change.kind) + " " + listed.letter + ":\\" + change.dos_path;
        if (change.is_directory()) text += "\\";
        if (change.kind == sim::ChangeKind::change) {
            const bool read_only = (change.after->attributes & attribute_read_only) != 0;
            if (read_only != change.before->read_only())
                text += read_only ? " (now read-only)" : " (now writable)";
        }
        text += "\n";
    }
    return text;
}

std::string change_diffs(std::span<const sim::DriveChanges> drives) {
    std::string text;
    for (const Listed& listed : in_report_order(drives)) {
        const sim::TreeChange& change = *listed.change;
        if (change.is_directory()) continue;
        const std::string& before = bytes_before(change);
        const std::string& after = bytes_after(change);
        // A file whose attributes alone changed ends here: it is in the list but has no diff.
        if (before == after) continue;
        const std::string old_name = change.before ? change.host_path : "/dev/null";
        const std::string new_name = change.after ? change.host_path : "/dev/null";
        if (before.find('\0') != std::string::npos || after.find('\0') != std::string::npos) {
            text += "Binary files " + old_name + " and " + new_name + " differ\n";
            continue;
        }
        const std::optional<std::string> hunks = unified_diff(before, after);
        if (!hunks) {
            text +=
                "Files " + old_name + " and " + new_name + " differ in too many lines to show\n";
            continue;
        }
        text += "--- " + old_name + "\n+++ " + new_name + "\n" + *hunks;
    }
    return text;
}

} // namespace vorni::tool
