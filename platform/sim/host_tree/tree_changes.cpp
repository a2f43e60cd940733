#include "platform/sim/host_tree/tree_changes.h"

#include <algorithm>

namespace vorni::sim {

namespace {

// One walk over both trees with its paths and directory chain kept in
// buffers that grow and shrink with the depth: a change allocates what it
// holds, an entry that did not change nothing.
class ChangeWalk {
  public:
    ChangeWalk(std::vector<TreeChange>& out, const std::filesystem::path& root)
        : out_(out), host_path_(root.native()) {
        dirs_.reserve(HostTree::max_depth + 1);
        sorted_.reserve(64);
    }

    // Compares a directory as loaded (null when created) with the same
    // directory afterwards (null when removed), both by DOS name: the
    // loaded entries are in that order, the drive's are sorted here.
    void compare(const HostEntry* before, const DosEntry* after) {
        if (before)
            dirs_.push_back(before);
        else
            ++created_depth_;
        const size_t from = sorted_.size();
        if (after)
            for (const std::unique_ptr<DosEntry>& entry : after->entries)
                sorted_.push_back(entry.get());
        std::sort(sorted_.begin() + ptrdiff_t(from), sorted_.end(),
                  [](const DosEntry* a, const DosEntry* b) { return a->name < b->name; });
        const size_t to = sorted_.size();
        size_t was_at = 0, is_at = from;
        const size_t was_count = before ? before->entries.size() : 0;
        while (was_at < was_count || is_at < to) {
            const HostEntry* was = was_at < was_count ? &before->entries[was_at] : nullptr;
            const DosEntry* is = is_at < to ? sorted_[is_at] : nullptr;
            if (was && is && was->dos_name != is->name) {
                if (was->dos_name < is->name)
                    is = nullptr;
                else
                    was = nullptr;
            }
            if (was) ++was_at;
            if (is) ++is_at;
            compare_entry(was, is);
        }
        sorted_.resize(from);
        if (before)
            dirs_.pop_back();
        else
            --created_depth_;
    }

  private:
    // The same DOS name as loaded (`was`) and afterwards (`is`).
    void compare_entry(const HostEntry* was, const DosEntry* is) {
        const std::string& name = was ? was->dos_name : is->name;
        const bool same_kind = was && is && was->is_directory() == is->is_directory();
        if (same_kind && is->is_directory()) {
            const Step in(*this, name, was->host_name);
            compare(was, is);
            return;
        }
        if (same_kind) {
            const bool read_only = (is->attributes & attribute_read_only) != 0;
            if (*is->bytes != was->bytes || read_only != was->read_only()) {
                const Step in(*this, name, was->host_name);
                add(ChangeKind::change, was, is);
            }
            return;
        }
        if (was) {
            const Step in(*this, name, was->host_name);
            add(ChangeKind::remove, was, nullptr);
            if (was->is_directory()) compare(was, nullptr);
        }
        if (is) {
            const Step in(*this, name, name);
            add(ChangeKind::create, nullptr, is);
            if (is->is_directory()) compare(nullptr, is);
        }
    }

    void add(ChangeKind kind, const HostEntry* before, const DosEntry* after) {
        TreeChange& change = out_.emplace_back();
        change.kind = kind;
        change.dos_path = dos_path_;
        change.host_path = host_path_;
        change.before = before;
        change.after = after;
        if (created_depth_ == 0) change.host_dirs = dirs_;
    }

    // The paths of one entry while it is looked at: its DOS name and its
    // host name added to those of its directory, taken off again after.
    class Step {
      public:
        Step(ChangeWalk& walk, const std::string& dos_name, const std::string& host_name)
            : walk_(walk), dos_length_(walk.dos_path_.size()),
              host_length_(walk.host_path_.size()) {
            if (!walk.dos_path_.empty()) walk.dos_path_ += '\\';
            walk.dos_path_ += dos_name;
            append_name(walk.host_path_, host_name);
        }
        ~Step() {
            walk_.dos_path_.resize(dos_length_);
            walk_.host_path_.resize(host_length_);
        }

      private:
        ChangeWalk& walk_;
        size_t dos_length_, host_length_;
    };

    std::vector<TreeChange>& out_;
    std::string dos_path_;  // the entry looked at, from the root
    std::string host_path_; // the same on the host
    // The loaded directories down to the one looked at, and how many
    // created directories deep the walk is (their entries have no chain).
    std::vector<const HostEntry*> dirs_;
    unsigned created_depth_ = 0;
    std::vector<const DosEntry*> sorted_; // each open directory's entries, by name
};

} // namespace

std::vector<TreeChange> tree_changes(const HostTree& tree, const DosEntry& drive_root) {
    std::vector<TreeChange> changes;
    ChangeWalk(changes, tree.dir()).compare(&tree.root(), &drive_root);
    return changes;
}

} // namespace vorni::sim
