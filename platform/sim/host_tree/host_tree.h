#pragma once
// A host directory tree taken as a drive of the simulated PC. It is loaded
// once, walked relative to open directories and never through a symbolic
// link, and kept as it was loaded, so that afterwards the write-back can
// touch only what a run changed and can tell when the host changed it
// meanwhile.
//
// What a tree may hold: plain files and directories with 8.3 names (any
// case, two names that differ only in case refused). A symbolic link (of
// any kind), a FIFO, a socket or a device is refused before anything is
// read from it. A file with other hard links is read as any file. The
// drive is bounded as a DOS disk is: at most max_drive_bytes of files, at
// most max_entries entries, directories at most max_depth deep.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/hardware/file_system.h"
#include "platform/sim/host_tree/host_calls.h"

namespace vorni::sim {

// A tree that cannot be taken as a drive; the text names the host entry.
struct HostTreeRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Which host object a name leads to.
struct HostIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const HostIdentity&) const = default;
};

// Adds the plain name `name` to the host path `path`, as
// std::filesystem::path's operator/ does.
void append_name(std::string& path, std::string_view name);

// What the host showed of an entry when it was loaded.
struct HostStat {
    HostIdentity identity;
    mode_t mode = 0; // type and permission bits
    uid_t owner = 0;
    gid_t group = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const HostStat& other) const;
};

// One file or directory of the tree as loaded.
struct HostEntry {
    std::string dos_name;  // "STELMIDA.DAT"
    std::string host_name; // "stelmida.dat": the host's own spelling
    HostStat stat;
    std::string bytes;              // a file's bytes
    std::vector<HostEntry> entries; // a directory's entries, by DOS name

    bool is_directory() const { return S_ISDIR(stat.mode); }
    bool read_only() const { return (stat.mode & S_IWUSR) == 0; }
};

class HostTree {
  public:
    // The largest FAT16 disk DOS 5 uses holds 2 GB; its directory entries
    // are counted by 16-bit numbers; a DOS path of 64 characters reaches at
    // most 32 directories down.
    static constexpr uint64_t max_drive_bytes = uint64_t(2) << 30;
    static constexpr size_t max_entries = 65536;
    static constexpr unsigned max_depth = 32;

    // Loads the directory `dir` names (a symbolic link naming `dir` itself
    // is followed: the caller chose it), through `calls`. Throws
    // HostTreeRefusal.
    static HostTree load(const std::filesystem::path& dir, HostCalls& calls = real_host_calls());

    const std::filesystem::path& dir() const { return dir_; }
    const HostEntry& root() const { return root_; }
    // The host path of a directory or file the tree holds, when it holds
    // the object `identity` names.
    std::optional<std::filesystem::path> directory_at(HostIdentity identity) const;
    std::optional<std::filesystem::path> file_at(HostIdentity identity) const;

    // Fills drive `letter` of `fs` with a copy of the tree: names, bytes,
    // the read-only attribute of files whose owner may not write them.
    void install(FileSystem& fs, char letter) const;

  private:
    // The host path of the first entry, depth first by DOS name, that is
    // the object `identity` names (a directory or a file).
    std::filesystem::path path_of(HostIdentity identity, bool directory) const;

    std::filesystem::path dir_;
    HostEntry root_;
    // The objects the tree holds: its directories, and its files sorted.
    // Their paths are looked for only when asked: most loads ask none.
    std::set<HostIdentity> directories_;
    std::vector<HostIdentity> files_;
    friend class TreeLoader;
};

} // namespace vorni::sim
