#include "platform/sim/host_tree/memory_host.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace vorni::sim {

namespace {

constexpr dev_t device_id = 0x2a;
constexpr ino_t root_inode = 1;
constexpr int first_fd = 3;
constexpr int link_limit = 40;     // symbolic links followed in one walk
constexpr size_t name_limit = 255; // bytes of one name
constexpr off_t dirent_bytes = 20; // what tmpfs counts a directory entry as

constexpr int want_read = 4, want_write = 2, want_search = 1;

unsigned char type_of(mode_t mode) {
    return S_ISDIR(mode)    ? DT_DIR
           : S_ISREG(mode)  ? DT_REG
           : S_ISLNK(mode)  ? DT_LNK
           : S_ISFIFO(mode) ? DT_FIFO
           : S_ISSOCK(mode) ? DT_SOCK
           : S_ISCHR(mode)  ? DT_CHR
                            : DT_BLK;
}

} // namespace

MemoryHost::MemoryHost() {
    nodes_.reserve(64);
    const ino_t root = make_node(S_IFDIR | 0755);
    node(root).parent = root;
}

void MemoryHost::act_as(uid_t user, gid_t group, std::vector<gid_t> other_groups) {
    user_ = user;
    group_ = group;
    other_groups_ = std::move(other_groups);
}

void MemoryHost::fail_call(unsigned nth, int error) {
    fail_in_ = nth;
    fail_error_ = error;
}

bool MemoryHost::failing() {
    return fail_in_ > 0 && --fail_in_ == 0;
}

int MemoryHost::fail(int error) const {
    errno = error;
    return -1;
}

timespec MemoryHost::now() {
    ++clock_;
    return {2'000'000'000 + clock_ / 1'000'000'000, clock_ % 1'000'000'000};
}

ino_t MemoryHost::make_node(mode_t mode) {
    Node made;
    made.mode = mode;
    made.owner = user_;
    made.group = group_;
    made.accessed = made.modified = made.changed = now();
    if (S_ISDIR(mode)) {
        made.links = 2;
        made.size = 2 * dirent_bytes;
    }
    nodes_.push_back(std::move(made));
    return nodes_.size();
}

bool MemoryHost::in_group(gid_t group) const {
    return group == group_ ||
           std::find(other_groups_.begin(), other_groups_.end(), group) != other_groups_.end();
}

bool MemoryHost::may(const Node& node, int want) const {
    if (user_ == 0) return true;
    const int bits = user_ == node.owner    ? (node.mode >> 6) & 7
                     : in_group(node.group) ? (node.mode >> 3) & 7
                                            : node.mode & 7;
    return (bits & want) == want;
}

MemoryHost::Open* MemoryHost::open_of(int fd) {
    const size_t slot = size_t(fd) - first_fd;
    return fd >= first_fd && slot < open_.size() && open_[slot].inode ? &open_[slot] : nullptr;
}

// The directory a path not starting with '/' is taken from.
int MemoryHost::start(int dir_fd, const char* path, ino_t& at) {
    if (path[0] == '/' || dir_fd == AT_FDCWD) {
        at = root_inode;
        return 0;
    }
    const Open* open = open_of(dir_fd);
    if (!open) return EBADF;
    if (!S_ISDIR(node(open->inode).mode)) return ENOTDIR;
    at = open->inode;
    return 0;
}

// Walks `path` from the directory `at` as the kernel's path walk does:
// each directory passed searchable, each link on the way followed, the
// last one only when `follow_last`.
int MemoryHost::walk(ino_t at, std::string_view path, bool follow_last, Found& found, int& links) {
    if (path.empty()) return ENOENT;
    ino_t dir = path[0] == '/' ? root_inode : at;
    const auto next_name = [&](size_t from) {
        while (from < path.size() && path[from] == '/') ++from;
        return from;
    };
    size_t from = next_name(0);
    if (from == path.size()) {
        found = {dir, "", dir};
        return 0;
    }
    while (true) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string_view name = path.substr(from, end - from);
        from = next_name(end);
        const bool last = from == path.size();
        const Node& d = node(dir);
        if (!S_ISDIR(d.mode)) return ENOTDIR;
        if (!may(d, want_search)) return EACCES;
        if (name.size() > name_limit) return ENAMETOOLONG;
        ino_t next = 0;
        if (name == ".")
            next = dir;
        else if (name == "..")
            next = d.parent;
        else
            next = entry_named(d, name);
        if (next && S_ISLNK(node(next).mode) && (!last || follow_last)) {
            if (++links > link_limit) return ELOOP;
            Found target;
            if (const int error = walk(dir, node(next).bytes, true, target, links)) return error;
            if (last) {
                found = target;
                return 0;
            }
            next = target.inode;
        }
        if (last) {
            found = {dir, name, next};
            return 0;
        }
        if (!next) return ENOENT;
        dir = next;
    }
}

int MemoryHost::find(int dir_fd, const char* path, bool follow_last, Found& found) {
    ino_t at = 0;
    if (const int error = start(dir_fd, path, at)) return error;
    int links = 0;
    return walk(at, path, follow_last, found, links);
}

// The directory a new entry `path` goes in: searchable on the way, the
// name not taken (EEXIST, a link to nothing too), then writable.
int MemoryHost::find_parent_for_new(int dir_fd, const char* path, Found& found) {
    if (const int error = find(dir_fd, path, false, found)) return error;
    if (found.inode) return EEXIST;
    if (!may(node(found.parent), want_write | want_search)) return EACCES;
    return 0;
}

void MemoryHost::touch_directory(ino_t dir) {
    node(dir).modified = node(dir).changed = now();
}

namespace {

// The order of a directory's names: the shorter first, then byte by byte.
// Compared here rather than by memcmp, which the fuzzers' sanitizer
// intercepts and libFuzzer looks into on every call: a tenth of a trees
// fuzzer's time went there.
bool name_before(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return false;
}

// Where `name` is, or would go, in a directory's entries.
template <typename Entries>
auto place_of(Entries& entries, std::string_view name) {
    return std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const auto& entry, std::string_view n) { return name_before(entry.first, n); });
}

} // namespace

ino_t MemoryHost::entry_named(const Node& dir, std::string_view name) {
    const auto at = place_of(dir.entries, name);
    return at != dir.entries.end() && !name_before(name, at->first) ? at->second : 0;
}

// A new object in `dir`. The name is taken before the node is made: it
// may be read from a link's target, which moves when the nodes do.
ino_t MemoryHost::add_node(ino_t dir, std::string_view name, mode_t mode) {
    std::string owned(name);
    const ino_t made = make_node(mode);
    add_entry(dir, std::move(owned), made);
    return made;
}

// Links `inode` in as `name`, a name `dir` does not hold.
void MemoryHost::add_entry(ino_t dir, std::string name, ino_t inode) {
    auto& entries = node(dir).entries;
    const auto at = place_of(entries, name);
    entries.emplace(at, std::move(name), inode);
    node(dir).size += dirent_bytes;
    if (S_ISDIR(node(inode).mode)) {
        node(inode).parent = dir;
        ++node(dir).links;
    }
    touch_directory(dir);
}

// Takes the entry `name` out of `dir`, leaving its object as it is.
void MemoryHost::take_entry(ino_t dir, std::string_view name) {
    auto& entries = node(dir).entries;
    entries.erase(place_of(entries, name));
    node(dir).size -= dirent_bytes;
}

void MemoryHost::drop_entry(ino_t dir, std::string_view name) {
    const ino_t inode = entry_named(node(dir), name);
    take_entry(dir, name);
    Node& gone = node(inode);
    if (S_ISDIR(gone.mode)) {
        --node(dir).links;
        gone.links = 0;
    } else {
        --gone.links;
    }
    gone.changed = now();
    touch_directory(dir);
}

void MemoryHost::fill(const Node& n, ino_t inode, struct stat* st) const {
    *st = {};
    st->st_dev = device_id;
    st->st_ino = inode;
    st->st_mode = n.mode;
    st->st_nlink = n.links;
    st->st_uid = n.owner;
    st->st_gid = n.group;
    st->st_rdev = n.device;
    st->st_size = n.size;
    st->st_blksize = 4096;
    st->st_atim = n.accessed;
    st->st_mtim = n.modified;
    st->st_ctim = n.changed;
}

bool MemoryHost::is_below(ino_t inode, ino_t dir) {
    for (ino_t at = dir;; at = node(at).parent) {
        if (at == inode) return true;
        if (at == root_inode) return false;
    }
}

int MemoryHost::openat(int dir_fd, const char* name, int flags, mode_t mode) {
    if (failing()) return fail(fail_error_);
    const bool create = flags & O_CREAT, exclusive = create && (flags & O_EXCL);
    Found found;
    if (const int error = find(dir_fd, name, !(flags & O_NOFOLLOW) && !exclusive, found))
        return fail(error);
    ino_t inode = found.inode;
    const int access = flags & O_ACCMODE;
    if (!inode) {
        if (!create) return fail(ENOENT);
        if (!may(node(found.parent), want_write | want_search)) return fail(EACCES);
        inode = add_node(found.parent, found.name, S_IFREG | (mode & 07777 & ~umask_));
    } else {
        const Node& n = node(inode);
        if (exclusive) return fail(EEXIST);
        if (create && S_ISDIR(n.mode)) return fail(EISDIR);
        if ((flags & O_DIRECTORY) && !S_ISDIR(n.mode)) return fail(ENOTDIR);
        if (S_ISLNK(n.mode)) return fail(ELOOP);
        if (S_ISDIR(n.mode) && access != O_RDONLY) return fail(EISDIR);
        const int want = access == O_RDONLY   ? want_read
                         : access == O_WRONLY ? want_write
                                              : want_read | want_write;
        if (!may(n, want)) return fail(EACCES);
        if (S_ISSOCK(n.mode)) return fail(ENXIO);
        // A FIFO opened for writing alone without waiting has no reader.
        if (S_ISFIFO(n.mode) && access == O_WRONLY && (flags & O_NONBLOCK)) return fail(ENXIO);
    }
    size_t slot = 0; // the lowest descriptor free, as the kernel gives
    while (slot < open_.size() && open_[slot].inode) ++slot;
    if (slot == open_.size()) open_.emplace_back();
    open_[slot] = {inode, flags, 0, false};
    return first_fd + int(slot);
}

int MemoryHost::close(int fd) {
    Open* open = open_of(fd);
    if (!open) return fail(EBADF);
    open->inode = 0;
    return 0;
}

ssize_t MemoryHost::read(int fd, void* bytes, size_t count) {
    if (failing()) return fail(fail_error_);
    Open* open = open_of(fd);
    if (!open || (open->flags & O_ACCMODE) == O_WRONLY) return fail(EBADF);
    Node& n = node(open->inode);
    if (S_ISDIR(n.mode)) return fail(EISDIR);
    if (S_ISCHR(n.mode)) { // the devices a tree meets are /dev/zero's kind
        std::memset(bytes, 0, count);
        return ssize_t(count);
    }
    if (S_ISFIFO(n.mode)) // empty; its writer is this descriptor or none
        return (open->flags & O_ACCMODE) == O_RDWR ? fail(EAGAIN) : 0;
    const size_t from = size_t(std::min(open->offset, n.size));
    const size_t got = std::min(count, size_t(n.size) - from);
    for (size_t i = 0; i < got; ++i)
        static_cast<char*>(bytes)[i] = from + i < n.bytes.size() ? n.bytes[from + i] : '\0';
    open->offset += off_t(got);
    return ssize_t(got);
}

ssize_t MemoryHost::write(int fd, const void* bytes, size_t count) {
    if (failing()) return fail(fail_error_);
    Open* open = open_of(fd);
    if (!open || (open->flags & O_ACCMODE) == O_RDONLY) return fail(EBADF);
    Node& n = node(open->inode);
    if (!S_ISREG(n.mode) || count == 0) return ssize_t(count);
    const size_t end = size_t(open->offset) + count;
    if (n.bytes.size() < end) n.bytes.resize(end, '\0'); // what lies past stays unkept zeros
    std::memcpy(n.bytes.data() + open->offset, bytes, count);
    open->offset = off_t(end);
    n.size = std::max(n.size, off_t(end));
    n.modified = n.changed = now();
    return ssize_t(count);
}

ssize_t MemoryHost::getdents64(int fd, void* buffer, size_t size) {
    if (failing()) return fail(fail_error_);
    Open* open = open_of(fd);
    if (!open) return fail(EBADF);
    const ino_t dir = open->inode;
    if (!S_ISDIR(node(dir).mode)) return fail(ENOTDIR);
    // "." and "..", then the names in their order, from the first not yet given.
    size_t used = 0;
    const auto give = [&](std::string_view name, ino_t inode) {
        const size_t length = (offsetof(dirent64, d_name) + name.size() + 1 + 7) & ~size_t(7);
        if (used + length > size) return false;
        auto* item = reinterpret_cast<dirent64*>(static_cast<char*>(buffer) + used);
        item->d_ino = inode;
        item->d_off = open->offset + 3;
        item->d_reclen = uint16_t(length);
        item->d_type = type_of(node(inode).mode);
        std::memcpy(item->d_name, name.data(), name.size());
        item->d_name[name.size()] = '\0';
        used += length;
        return true;
    };
    if (!open->listed) {
        if (!give(".", dir) || !give("..", node(dir).parent)) return fail(EINVAL);
        open->listed = true;
    }
    const auto& entries = node(dir).entries;
    auto it = entries.begin() + ptrdiff_t(std::min<size_t>(size_t(open->offset), entries.size()));
    for (; it != entries.end() && give(it->first, it->second); ++it) ++open->offset;
    if (used == 0 && it != entries.end()) return fail(EINVAL);
    return ssize_t(used);
}

int MemoryHost::fchmod(int fd, mode_t mode) {
    if (failing()) return fail(fail_error_);
    Open* open = open_of(fd);
    if (!open) return fail(EBADF);
    Node& n = node(open->inode);
    if (!owns(n)) return fail(EPERM);
    n.mode = (n.mode & S_IFMT) | (mode & 07777);
    n.changed = now();
    return 0;
}

int MemoryHost::fchown(int fd, uid_t owner, gid_t group) {
    if (failing()) return fail(fail_error_);
    Open* open = open_of(fd);
    if (!open) return fail(EBADF);
    Node& n = node(open->inode);
    if (user_ != 0) {
        // Anyone else may give a file of its own to one of its groups, no more.
        if ((owner != uid_t(-1) && owner != n.owner) || user_ != n.owner ||
            (group != gid_t(-1) && group != n.group && !in_group(group)))
            return fail(EPERM);
    }
    if (owner != uid_t(-1)) n.owner = owner;
    if (group != gid_t(-1)) n.group = group;
    n.changed = now();
    return 0;
}

int MemoryHost::mkdirat(int dir_fd, const char* name, mode_t mode) {
    if (failing()) return fail(fail_error_);
    Found found;
    if (const int error = find_parent_for_new(dir_fd, name, found)) return fail(error);
    add_node(found.parent, found.name, S_IFDIR | (mode & 01777 & ~umask_));
    return 0;
}

int MemoryHost::renameat(int from_dir_fd, const char* from, int to_dir_fd, const char* to) {
    if (failing()) return fail(fail_error_);
    Found source, target;
    if (const int error = find(from_dir_fd, from, false, source)) return fail(error);
    if (const int error = find(to_dir_fd, to, false, target)) return fail(error);
    if (source.name == "." || source.name == ".." || target.name == "." || target.name == "..")
        return fail(EBUSY);
    if (!source.inode) return fail(ENOENT);
    const bool directory = S_ISDIR(node(source.inode).mode);
    if (directory && is_below(source.inode, target.parent)) return fail(EINVAL);
    if (target.inode && S_ISDIR(node(target.inode).mode) && is_below(target.inode, source.parent))
        return fail(ENOTEMPTY);
    if (source.inode == target.inode) return 0;
    if (!may(node(source.parent), want_write | want_search)) return fail(EACCES);
    if (!may(node(target.parent), want_write | want_search)) return fail(EACCES);
    if (target.inode) {
        const bool target_directory = S_ISDIR(node(target.inode).mode);
        if (directory && !target_directory) return fail(ENOTDIR);
        if (!directory && target_directory) return fail(EISDIR);
    }
    if (directory && source.parent != target.parent && !may(node(source.inode), want_write))
        return fail(EACCES);
    if (target.inode && directory && !node(target.inode).entries.empty()) return fail(ENOTEMPTY);
    if (target.inode) drop_entry(target.parent, target.name);
    const ino_t moved = source.inode;
    take_entry(source.parent, source.name);
    if (directory) --node(source.parent).links;
    touch_directory(source.parent);
    add_entry(target.parent, std::string(target.name), moved);
    node(moved).changed = now();
    return 0;
}

int MemoryHost::unlinkat(int dir_fd, const char* name, int flags) {
    if (failing()) return fail(fail_error_);
    Found found;
    if (const int error = find(dir_fd, name, false, found)) return fail(error);
    const bool rmdir = flags & AT_REMOVEDIR;
    if (rmdir && found.name == ".") return fail(EINVAL);
    if (rmdir && found.name == "..") return fail(ENOTEMPTY);
    if (!found.inode) return fail(ENOENT);
    if (!may(node(found.parent), want_write | want_search)) return fail(EACCES);
    const Node& n = node(found.inode);
    if (rmdir && !S_ISDIR(n.mode)) return fail(ENOTDIR);
    if (!rmdir && S_ISDIR(n.mode)) return fail(EISDIR);
    if (found.inode == root_inode) return fail(EBUSY);
    if (rmdir && !n.entries.empty()) return fail(ENOTEMPTY);
    drop_entry(found.parent, found.name);
    return 0;
}

int MemoryHost::fstatat(int dir_fd, const char* name, struct stat* st, int flags) {
    if (failing()) return fail(fail_error_);
    if (name[0] == '\0' && (flags & AT_EMPTY_PATH)) {
        if (dir_fd == AT_FDCWD) {
            fill(node(root_inode), root_inode, st);
            return 0;
        }
        const Open* open = open_of(dir_fd);
        if (!open) return fail(EBADF);
        fill(node(open->inode), open->inode, st);
        return 0;
    }
    Found found;
    if (const int error = find(dir_fd, name, !(flags & AT_SYMLINK_NOFOLLOW), found))
        return fail(error);
    if (!found.inode) return fail(ENOENT);
    fill(node(found.inode), found.inode, st);
    return 0;
}

int MemoryHost::futimens(int fd, const timespec times[2]) {
    if (failing()) return fail(fail_error_);
    const Open* open = open_of(fd);
    if (!open) return fail(EBADF);
    Node& n = node(open->inode);
    if (!owns(n)) return fail(EPERM);
    n.accessed = times[0];
    n.modified = times[1];
    n.changed = now();
    return 0;
}

int MemoryHost::symlinkat(const char* target, int dir_fd, const char* name) {
    Found found;
    if (target[0] == '\0') return fail(ENOENT);
    if (const int error = find_parent_for_new(dir_fd, name, found)) return fail(error);
    const ino_t made = add_node(found.parent, found.name, S_IFLNK | 0777);
    node(made).bytes = target;
    node(made).size = off_t(std::strlen(target));
    return 0;
}

int MemoryHost::linkat(int from_dir_fd, const char* from, int to_dir_fd, const char* to,
                       int flags) {
    Found source, target;
    if (const int error = find(from_dir_fd, from, flags & AT_SYMLINK_FOLLOW, source))
        return fail(error);
    if (!source.inode) return fail(ENOENT);
    if (const int error = find(to_dir_fd, to, false, target)) return fail(error);
    if (target.inode) return fail(EEXIST);
    Node& n = node(source.inode);
    // Hard links are protected: another's file only when it is a plain one
    // the user may read and write.
    if (!owns(n) && (!S_ISREG(n.mode) || (n.mode & S_ISUID) || !may(n, want_read | want_write)))
        return fail(EPERM);
    if (!may(node(target.parent), want_write | want_search)) return fail(EACCES);
    if (S_ISDIR(n.mode)) return fail(EPERM);
    ++n.links;
    n.changed = now();
    add_entry(target.parent, std::string(target.name), source.inode);
    return 0;
}

int MemoryHost::mknodat(int dir_fd, const char* name, mode_t mode, dev_t device) {
    const mode_t type = mode & S_IFMT;
    if (type != S_IFREG && type != S_IFIFO && type != S_IFSOCK && type != S_IFCHR &&
        type != S_IFBLK)
        return fail(EINVAL);
    Found found;
    if (const int error = find_parent_for_new(dir_fd, name, found)) return fail(error);
    if ((type == S_IFCHR || type == S_IFBLK) && user_ != 0) return fail(EPERM);
    const ino_t made = add_node(found.parent, found.name, type | (mode & 07777 & ~umask_));
    if (type == S_IFCHR || type == S_IFBLK) node(made).device = device;
    return 0;
}

int MemoryHost::find_owned(int dir_fd, const char* name, int flags, Node*& owned) {
    Found found;
    if (const int error = find(dir_fd, name, !(flags & AT_SYMLINK_NOFOLLOW), found)) return error;
    if (!found.inode) return ENOENT;
    owned = &node(found.inode);
    return owns(*owned) ? 0 : EPERM;
}

int MemoryHost::fchmodat(int dir_fd, const char* name, mode_t mode, int flags) {
    Node* owned;
    if (const int error = find_owned(dir_fd, name, flags, owned)) return fail(error);
    Node& n = *owned;
    n.mode = (n.mode & S_IFMT) | (mode & 07777);
    n.changed = now();
    return 0;
}

int MemoryHost::utimensat(int dir_fd, const char* name, const timespec times[2], int flags) {
    Node* owned;
    if (const int error = find_owned(dir_fd, name, flags, owned)) return fail(error);
    Node& n = *owned;
    n.accessed = times[0];
    n.modified = times[1];
    n.changed = now();
    return 0;
}

int MemoryHost::ftruncate(int fd, off_t size) {
    const Open* open = open_of(fd);
    if (!open) return fail(EBADF);
    Node& n = node(open->inode);
    if (!S_ISREG(n.mode) || (open->flags & O_ACCMODE) == O_RDONLY) return fail(EINVAL);
    if (size < 0) return fail(EINVAL);
    n.size = size;
    if (n.bytes.size() > size_t(size)) n.bytes.resize(size_t(size));
    n.modified = n.changed = now();
    return 0;
}

ssize_t MemoryHost::readlinkat(int dir_fd, const char* name, char* buffer, size_t size) {
    Found found;
    if (const int error = find(dir_fd, name, false, found)) return fail(error);
    if (!found.inode) return fail(ENOENT);
    const Node& n = node(found.inode);
    if (!S_ISLNK(n.mode)) return fail(EINVAL);
    const size_t length = std::min(size, n.bytes.size());
    std::memcpy(buffer, n.bytes.data(), length);
    return ssize_t(length);
}

} // namespace vorni::sim
