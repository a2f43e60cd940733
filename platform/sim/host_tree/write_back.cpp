#include "platform/sim/host_tree/write_back.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>

#include "platform/sim/host_tree/host_fd.h"

namespace vorni::sim {

namespace {

// Why the write-back stops before it has changed anything for good.
struct Failed {
    std::string why;
};

std::string joined(std::string path, std::string_view name) {
    append_name(path, name);
    return path;
}

std::string failure_text(const std::string& path, const char* what, int error) {
    return path + ": " + what + ": " + std::strerror(error);
}

// A directory the write-back works in, and its times before it did.
struct OpenDirectory {
    HostFd fd;
    std::string path;
    timespec times[2]{};
    bool touched = false;
};

// The names below are held by the trees, the drives and the write-back's
// own list of the names it made up, all of which outlive the steps.

// An entry written under a name of its own, not yet in place.
struct Staged {
    OpenDirectory* dir = nullptr;
    const std::string* name = nullptr;
    const DosEntry* entry = nullptr; // what was written there
};

// One step of the commit, and how to take it back. A directory the
// write-back works in that is renamed aside goes by its new path.
struct Renamed {
    OpenDirectory* dir = nullptr;
    const std::string* from = nullptr;
    const std::string* to = nullptr;
    OpenDirectory* moved = nullptr;
};

// An entry renamed aside, deleted once everything is in place.
struct Aside {
    OpenDirectory* dir = nullptr;
    const std::string* name = nullptr;
    bool directory = false;
};

enum class Step : uint8_t { remove, replace, create };

struct Planned {
    Step step = Step::create;
    OpenDirectory* dir = nullptr;
    const TreeChange* change = nullptr;
    const std::string* staged = nullptr; // replace, create: the staged entry's name

    // The entry's host name.
    const std::string& name() const {
        return step == Step::create ? change->after->name : change->before->host_name;
    }
};

class WriteBack {
  public:
    explicit WriteBack(HostCalls& calls) : calls_(calls) {}

    WriteBackResult run(std::span<const DriveChanges> drives) {
        WriteBackResult result;
        try {
            std::vector<Planned> plan;
            size_t changes = 0;
            for (const DriveChanges& drive : drives) changes += drive.changes.size();
            plan.reserve(changes);
            staged_.reserve(changes);
            renamed_.reserve(2 * changes);
            aside_.reserve(changes);
            for (const DriveChanges& drive : drives) plan_drive(drive, plan);
            for (Step step : {Step::remove, Step::replace, Step::create})
                for (const Planned& planned : plan)
                    if (planned.step == step) commit(planned);
        } catch (const Failed& failed) {
            result.failure = failed.why;
            roll_back(result);
            return result;
        }
        clean_up(result);
        return result;
    }

  private:
    // Opens the directories and stages every new file of one drive.
    void plan_drive(const DriveChanges& drive, std::vector<Planned>& plan) {
        OpenDirectory& root = open_root(*drive.tree);
        for (const TreeChange& change : drive.changes) {
            if (change.host_dirs.empty()) continue; // written with the directory created
            OpenDirectory& dir = open_directory(root, change.host_dirs);
            Planned planned{Step::create, &dir, &change, nullptr};
            switch (change.kind) {
            case ChangeKind::remove: planned.step = Step::remove; break;
            case ChangeKind::change:
                planned.step = Step::replace;
                planned.staged = &stage(dir, *change.after, change.before, change.host_path);
                break;
            case ChangeKind::create:
                planned.staged = &stage(dir, *change.after, nullptr, change.host_path);
                break;
            }
            plan.push_back(planned);
        }
    }

    OpenDirectory& open_root(const HostTree& tree) {
        auto dir = std::make_unique<OpenDirectory>();
        dir->path = tree.dir().native();
        dir->fd = HostFd(
            calls_.openat(AT_FDCWD, tree.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0),
            calls_);
        check_directory(*dir, tree.root());
        return *opened_.emplace_back(std::move(dir));
    }

    // The loaded directory at the end of `chain` (root first), opened a
    // name at a time from the root without following a link.
    OpenDirectory& open_directory(OpenDirectory& root, const std::vector<const HostEntry*>& chain) {
        OpenDirectory* at = &root;
        for (size_t i = 1; i < chain.size(); ++i) {
            std::unique_ptr<OpenDirectory>& held = by_entry_[chain[i]];
            if (!held) {
                held = std::make_unique<OpenDirectory>();
                held->path = joined(at->path, chain[i]->host_name);
                held->fd = HostFd(calls_.openat(at->fd.get(), chain[i]->host_name.c_str(),
                                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0),
                                  calls_);
                check_directory(*held, *chain[i]);
            }
            at = held.get();
        }
        return *at;
    }

    void check_directory(OpenDirectory& dir, const HostEntry& loaded) {
        if (!dir.fd.is_open()) throw Failed{failure_text(dir.path, "cannot open it", errno)};
        struct stat st {};
        if (calls_.fstatat(dir.fd.get(), "", &st, AT_EMPTY_PATH) != 0)
            throw Failed{failure_text(dir.path, "cannot read it", errno)};
        if (HostIdentity{st.st_dev, st.st_ino} != loaded.stat.identity)
            throw Failed{dir.path + ": not the directory that was loaded"};
        dir.times[0] = st.st_atim;
        dir.times[1] = st.st_mtim;
    }

    const std::string& temp_name() {
        // The tree was loaded with 8.3 names only, so no entry of it has a
        // name of this form, and the count keeps them apart.
        return temps_.emplace_back(".vorni-sim-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(temps_.size() + 1));
    }

    // Writes `entry` into `dir` under a name of its own, which it gives.
    const std::string& stage(OpenDirectory& dir, const DosEntry& entry, const HostEntry* before,
                             const std::string& host_path) {
        const std::string& name = temp_name();
        dir.touched = true;
        staged_.push_back({&dir, &name, &entry});
        if (entry.is_directory())
            make_directory(dir.fd.get(), name, entry, host_path);
        else
            make_file(dir.fd.get(), name, entry, before, host_path);
        return name;
    }

    void make_directory(int dir_fd, const std::string& name, const DosEntry& entry,
                        const std::string& host_path) {
        if (calls_.mkdirat(dir_fd, name.c_str(), 0777) != 0)
            throw Failed{failure_text(host_path, "cannot make the directory", errno)};
        HostFd made(
            calls_.openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0),
            calls_);
        if (!made.is_open()) throw Failed{failure_text(host_path, "cannot open it", errno)};
        for (const std::unique_ptr<DosEntry>& inner : entry.entries) {
            if (inner->is_directory())
                make_directory(made.get(), inner->name, *inner, joined(host_path, inner->name));
            else
                make_file(made.get(), inner->name, *inner, nullptr, joined(host_path, inner->name));
        }
    }

    void make_file(int dir_fd, const std::string& name, const DosEntry& entry,
                   const HostEntry* before, const std::string& host_path) {
        HostFd fd(calls_.openat(dir_fd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666),
                  calls_);
        if (!fd.is_open()) throw Failed{failure_text(host_path, "cannot create it", errno)};
        const std::string& bytes = *entry.bytes;
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t wrote = calls_.write(fd.get(), bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) throw Failed{failure_text(host_path, "cannot write it", errno)};
            done += size_t(wrote);
        }
        struct stat st {};
        if (calls_.fstatat(fd.get(), "", &st, AT_EMPTY_PATH) != 0)
            throw Failed{failure_text(host_path, "cannot read it", errno)};
        mode_t mode = st.st_mode & 07777;
        if (before) {
            mode = before->stat.mode & 07777;
            if (before->read_only() && !(entry.attributes & attribute_read_only)) mode |= S_IWUSR;
            const bool owner_differs = before->stat.owner != st.st_uid;
            const bool group_differs = before->stat.group != st.st_gid;
            if ((owner_differs || group_differs) &&
                calls_.fchown(fd.get(), owner_differs ? before->stat.owner : uid_t(-1),
                              group_differs ? before->stat.group : gid_t(-1)) != 0)
                throw Failed{failure_text(host_path, "cannot keep its owner", errno)};
        }
        const bool read_only = entry.attributes & attribute_read_only;
        const bool was_read_only = before && before->read_only();
        if (read_only && !was_read_only) mode &= ~mode_t(0222);
        if (calls_.fchmod(fd.get(), mode) != 0)
            throw Failed{failure_text(host_path, "cannot set its mode", errno)};
    }

    void rename(OpenDirectory& dir, const std::string& from, const std::string& to,
                const std::string& host_path, OpenDirectory* moved = nullptr) {
        if (calls_.renameat(dir.fd.get(), from.c_str(), dir.fd.get(), to.c_str()) != 0)
            throw Failed{failure_text(host_path, "cannot rename it", errno)};
        renamed_.push_back({&dir, &from, &to, moved});
        if (moved) moved->path = joined(dir.path, to);
    }

    // The entry is still the one loaded (a directory: the same object; its
    // times and size change as the write-back stages in it).
    void check_unchanged(const Planned& planned) {
        struct stat st {};
        const TreeChange& change = *planned.change;
        if (calls_.fstatat(planned.dir->fd.get(), planned.name().c_str(), &st,
                           AT_SYMLINK_NOFOLLOW) != 0)
            throw Failed{failure_text(change.host_path, "cannot read it", errno)};
        const HostStat& loaded = change.before->stat;
        const bool same =
            change.before->is_directory()
                ? HostIdentity{st.st_dev, st.st_ino} == loaded.identity && st.st_mode == loaded.mode
                : HostStat{{st.st_dev, st.st_ino},
                           st.st_mode,
                           st.st_uid,
                           st.st_gid,
                           st.st_size,
                           st.st_mtim} == loaded;
        if (!same) throw Failed{change.host_path + ": changed on the host during the run"};
    }

    void commit(const Planned& planned) {
        OpenDirectory& dir = *planned.dir;
        const TreeChange& change = *planned.change;
        const std::string& name = planned.name();
        dir.touched = true;
        if (planned.step == Step::create) {
            struct stat st {};
            if (calls_.fstatat(dir.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                throw Failed{change.host_path + ": made on the host during the run"};
            if (errno != ENOENT)
                throw Failed{failure_text(change.host_path, "cannot read it", errno)};
            rename(dir, *planned.staged, name, change.host_path);
            return;
        }
        check_unchanged(planned);
        const std::string& aside = temp_name();
        const auto opened = by_entry_.find(change.before);
        rename(dir, name, aside, change.host_path,
               opened == by_entry_.end() ? nullptr : opened->second.get());
        aside_.push_back({&dir, &aside, change.before->is_directory()});
        if (planned.step == Step::replace) rename(dir, *planned.staged, name, change.host_path);
    }

    void roll_back(WriteBackResult& result) {
        for (auto step = renamed_.rbegin(); step != renamed_.rend(); ++step) {
            if (calls_.renameat(step->dir->fd.get(), step->to->c_str(), step->dir->fd.get(),
                                step->from->c_str()) != 0)
                result.left_behind.push_back(joined(step->dir->path, *step->to));
            else if (step->moved)
                step->moved->path = joined(step->dir->path, *step->from);
        }
        for (auto staged = staged_.rbegin(); staged != staged_.rend(); ++staged)
            if (!remove_staged(staged->dir->fd.get(), *staged->name, *staged->entry))
                result.left_behind.push_back(joined(staged->dir->path, *staged->name));
        for (const std::unique_ptr<OpenDirectory>& dir : opened_) put_back_times(*dir, result);
        for (const auto& [entry, dir] : by_entry_) put_back_times(*dir, result);
    }

    void put_back_times(const OpenDirectory& dir, WriteBackResult& result) {
        if (dir.touched && calls_.futimens(dir.fd.get(), dir.times) != 0)
            result.failure += "; " + failure_text(dir.path, "cannot put back its times", errno);
    }

    // Removes what staging wrote under `name`, whatever part of it exists.
    bool remove_staged(int dir_fd, const std::string& name, const DosEntry& entry) {
        if (!entry.is_directory())
            return calls_.unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT;
        HostFd made(
            calls_.openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0),
            calls_);
        if (!made.is_open()) return errno == ENOENT;
        bool removed = true;
        for (const std::unique_ptr<DosEntry>& inner : entry.entries)
            removed = remove_staged(made.get(), inner->name, *inner) && removed;
        return removed && calls_.unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0;
    }

    // Deletes what was set aside, what it held first.
    void clean_up(WriteBackResult& result) {
        for (auto aside = aside_.rbegin(); aside != aside_.rend(); ++aside)
            if (calls_.unlinkat(aside->dir->fd.get(), aside->name->c_str(),
                                aside->directory ? AT_REMOVEDIR : 0) != 0)
                result.left_behind.push_back(joined(aside->dir->path, *aside->name));
    }

    HostCalls& calls_;
    std::vector<std::unique_ptr<OpenDirectory>> opened_; // the roots
    std::map<const HostEntry*, std::unique_ptr<OpenDirectory>> by_entry_;
    std::vector<Staged> staged_;
    std::vector<Renamed> renamed_;
    std::vector<Aside> aside_;
    std::deque<std::string> temps_; // the names made up, in order
};

} // namespace

WriteBackResult write_back(std::span<const DriveChanges> drives, HostCalls& calls) {
    return WriteBack(calls).run(drives);
}

} // namespace vorni::sim
