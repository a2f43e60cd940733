#pragma once
// A host file system in memory behind the host calls: the drive loader and
// the write-back run on it as on the kernel, at the cost of a function call
// a call, so that a fuzzer can try millions of trees. It holds what a tmpfs
// holds (files, directories, symbolic links, hard links, FIFOs, sockets,
// devices, with modes, owners and times) and answers each call as Linux
// answers it on tmpfs, errno included: the permission checks of the user it
// acts as (root passes them all), the order in which the kernel makes its
// checks, symbolic links followed or refused, the sizes and link counts
// tmpfs reports. The comparison with the kernel is tests/unit/memory_host.cpp.
//
// Of open's flags it takes the access mode, O_CREAT, O_EXCL, O_NOFOLLOW,
// O_DIRECTORY and O_NONBLOCK, what the loader and the write-back use; the
// access times it keeps are not relatime's. Its clock starts at
// 2,000,000,000 seconds and moves a nanosecond a call.
// A file's bytes past what was written (a truncate that grows it) read as
// zeros, and are not kept.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sim/host_tree/host_calls.h"

namespace vorni::sim {

class MemoryHost : public HostCalls {
  public:
    // An empty root directory, root's, mode 0755; umask 022; acting as root.
    MemoryHost();

    // The user the calls act as (the file system user and group, and the
    // process's other groups, which `setfsuid` leaves as they were).
    void act_as(uid_t user, gid_t group, std::vector<gid_t> other_groups = {});
    void set_umask(mode_t mask) { umask_ = mask & 0777; }
    // The `nth` host call from now (1 the next; close never) fails with
    // `error` and does nothing.
    void fail_call(unsigned nth, int error);

    int openat(int dir_fd, const char* name, int flags, mode_t mode) override;
    int close(int fd) override;
    ssize_t read(int fd, void* bytes, size_t count) override;
    ssize_t write(int fd, const void* bytes, size_t count) override;
    ssize_t getdents64(int fd, void* buffer, size_t size) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int mkdirat(int dir_fd, const char* name, mode_t mode) override;
    int renameat(int from_dir_fd, const char* from, int to_dir_fd, const char* to) override;
    int unlinkat(int dir_fd, const char* name, int flags) override;
    int fstatat(int dir_fd, const char* name, struct stat* st, int flags) override;
    int futimens(int fd, const timespec times[2]) override;

    // The calls that make the other kinds of entry, set modes and times by
    // name and read a link, as POSIX has them: what a test builds a tree
    // with and looks at it with.
    int symlinkat(const char* target, int dir_fd, const char* name);
    int linkat(int from_dir_fd, const char* from, int to_dir_fd, const char* to, int flags);
    int mknodat(int dir_fd, const char* name, mode_t mode, dev_t device);
    int fchmodat(int dir_fd, const char* name, mode_t mode, int flags);
    int utimensat(int dir_fd, const char* name, const timespec times[2], int flags);
    int ftruncate(int fd, off_t size);
    ssize_t readlinkat(int dir_fd, const char* name, char* buffer, size_t size);

  private:
    struct Node {
        mode_t mode = 0;
        uid_t owner = 0;
        gid_t group = 0;
        nlink_t links = 1;
        dev_t device = 0; // a device node's numbers
        off_t size = 0;
        timespec accessed{}, modified{}, changed{};
        std::string bytes; // a file's (up to `size`), a link's target
        // A directory's entries, in the order of name_before; its parent.
        std::vector<std::pair<std::string, ino_t>> entries;
        ino_t parent = 0;
    };
    struct Open {
        ino_t inode = 0;
        int flags = 0;
        off_t offset = 0;    // a file's; a directory's: the entries listed
        bool listed = false; // a directory's "." and ".." given
    };
    // Where a path leads: the directory of its last name, that name (in
    // the path given, or in a link's target), and the object (0 when there
    // is none).
    struct Found {
        ino_t parent = 0;
        std::string_view name;
        ino_t inode = 0;
    };

    Node& node(ino_t inode) { return nodes_[inode - 1]; }
    ino_t make_node(mode_t mode);
    ino_t add_node(ino_t dir, std::string_view name, mode_t mode);
    timespec now();
    bool may(const Node& node, int want) const; // want: 4 read, 2 write, 1 search
    bool owns(const Node& node) const { return user_ == 0 || user_ == node.owner; }
    bool in_group(gid_t group) const;
    bool failing();
    int fail(int error) const;

    int start(int dir_fd, const char* path, ino_t& at);
    int walk(ino_t at, std::string_view path, bool follow_last, Found& found, int& links);
    int find(int dir_fd, const char* path, bool follow_last, Found& found);
    // The existing entry a mode or time change names, which only its owner
    // (or root) may change: 0 and `owned` set, or the errno.
    int find_owned(int dir_fd, const char* name, int flags, Node*& owned);
    int find_parent_for_new(int dir_fd, const char* path, Found& found);
    Open* open_of(int fd);
    static ino_t entry_named(const Node& dir, std::string_view name);
    void add_entry(ino_t dir, std::string name, ino_t inode);
    void take_entry(ino_t dir, std::string_view name);
    void drop_entry(ino_t dir, std::string_view name);
    void touch_directory(ino_t dir);
    void fill(const Node& node, ino_t inode, struct stat* st) const;
    bool is_below(ino_t inode, ino_t dir);

    std::vector<Node> nodes_;
    std::vector<Open> open_; // by descriptor from 3; inode 0 when closed
    uid_t user_ = 0;
    gid_t group_ = 0;
    std::vector<gid_t> other_groups_;
    mode_t umask_ = 022;
    long long clock_ = 0;
    unsigned fail_in_ = 0;
    int fail_error_ = 0;
};

} // namespace vorni::sim
