#include "platform/sim/host_tree/tree_changes.h"

#include <algorithm>
#include <map>

namespace vorni::sim {

namespace {

class ChangeWalk {
  public:
    explicit ChangeWalk(std::vector<TreeChange>& out) : out_(out) {}

    // Compares a directory as loaded (null when created) with the same
    // directory afterwards (null when removed).
    void compare(const HostEntry* before, const DosEntry* after,
                 std::vector<const HostEntry*> host_dirs, const std::string& dos_dir,
                 const std::filesystem::path& host_dir) {
        if (before)
            host_dirs.push_back(before);
        else
            host_dirs.clear();
        std::map<std::string, std::pair<const HostEntry*, const DosEntry*>> names;
        if (before)
            for (const HostEntry& entry : before->entries) names[entry.dos_name].first = &entry;
        if (after)
            for (const std::unique_ptr<DosEntry>& entry : after->entries)
                names[entry->name].second = entry.get();
        for (const auto& [name, pair] : names) {
            const auto [was, is] = pair;
            const std::string dos_path = dos_dir.empty() ? name : dos_dir + "\\" + name;
            const std::filesystem::path host_path = host_dir / (was ? was->host_name : name);
            const bool same_kind = was && is && was->is_directory() == is->is_directory();
            if (same_kind && is->is_directory()) {
                compare(was, is, host_dirs, dos_path, host_path);
                continue;
            }
            if (same_kind) {
                const bool read_only = (is->attributes & attribute_read_only) != 0;
                if (*is->bytes != was->bytes || read_only != was->read_only())
                    out_.push_back({ChangeKind::change, dos_path, host_path, was, is, host_dirs});
                continue;
            }
            if (was) {
                out_.push_back({ChangeKind::remove, dos_path, host_path, was, nullptr, host_dirs});
                if (was->is_directory()) compare(was, nullptr, host_dirs, dos_path, host_path);
            }
            if (is) {
                const std::filesystem::path new_path = host_dir / name;
                out_.push_back({ChangeKind::create, dos_path, new_path, nullptr, is, host_dirs});
                if (is->is_directory()) compare(nullptr, is, host_dirs, dos_path, new_path);
            }
        }
    }

  private:
    std::vector<TreeChange>& out_;
};

} // namespace

std::vector<TreeChange> tree_changes(const HostTree& tree, const DosEntry& drive_root) {
    std::vector<TreeChange> changes;
    ChangeWalk(changes).compare(&tree.root(), &drive_root, {}, "", tree.dir());
    return changes;
}

} // namespace vorni::sim
