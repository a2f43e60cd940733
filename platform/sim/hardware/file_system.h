#pragma once
// The simulated PC's disks: drives A to Z holding directory trees of 8.3
// names with DOS attributes, a current directory per drive, and free space
// per drive so that a write can come up short and a full subdirectory
// cannot take one more cluster. Names given to it are DOS
// names: absolute ("C:\SUITE\PATH.DAT") or relative to the current drive and
// directory, any case, "." and ".." allowed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/files.h"

namespace vorni::sim {

// A directory entry: a file (with its bytes) or a directory (with entries).
struct DosEntry {
    std::string name; // "PATH.DAT": upper case, 8.3, no trailing dot
    uint8_t attributes = attribute_archive;
    uint16_t time = 0; // DOS packed time and date
    uint16_t date = 0;
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>(); // files only
    // Directories only: the entries in slot order.
    std::vector<std::unique_ptr<DosEntry>> entries;
    // Its place in its directory. A removed entry frees its slot and the next
    // new entry takes the lowest free one, as in a FAT directory, so a rename
    // or a delete and create keep the order DOS's searches report.
    uint16_t slot = 0;
    // Directories only: the most entries it ever held. A FAT directory grows
    // by a cluster when its clusters are full and never gives one back, so
    // this says how many clusters it holds.
    uint16_t most_entries = 0;

    bool is_directory() const { return (attributes & attribute_directory) != 0; }
};

// Puts `entry` into the lowest free slot of `directory`.
DosEntry& add_entry(DosEntry& directory, std::unique_ptr<DosEntry> entry);
// Takes `entry` out of `directory`, freeing its slot.
std::unique_ptr<DosEntry> take_entry(DosEntry& directory, const DosEntry* entry);

// Where a DOS name leads: its drive, the directory that holds (or would
// hold) the last component, and the entry itself when it exists.
struct Resolved {
    // path_not_found when a directory on the way is missing, file_not_found
    // when the last component is no DOS name.
    DosError error = DosError::none;
    char drive = 'C';
    std::string full_name;      // "C:\SUITE\PATH.DAT", canonical
    DosEntry* parent = nullptr; // the directory holding the last component
    std::string name;           // the last component in 8.3 form ("" for a root)
    DosEntry* entry = nullptr;  // null when no such entry
    bool has_wildcards = false; // the last component holds '*' or '?'
    // The name ends in a separator or names a root: it leads to the
    // directory itself, which DOS's services refuse as a file name.
    bool ends_in_separator = false;
};

// The 8.3 form of one name component as DOS stores it, or nothing when the
// component holds a character DOS refuses in names. Wildcards are kept.
std::optional<std::string> dos_component(std::string_view component);
// Whether `name` (8.3 form) matches `pattern` (8.3 form, '*' and '?') as
// DOS's find-first compares them.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

class FileSystem {
  public:
    static constexpr uint64_t default_free_bytes = 32u * 1024u * 1024u;

    void add_drive(char drive);
    bool has_drive(char drive) const;
    std::vector<char> drives() const;

    void set_current_drive(char drive);
    char current_drive() const { return current_drive_; }
    // `directory` as "\SUITE" or "SUITE\_TMP" (from the root); it must exist.
    void set_current_directory(char drive, std::string_view directory);
    // Without drive and leading backslash, as AH=47h gives it: "SUITE\_TMP".
    std::string current_directory(char drive) const;

    void set_free_bytes(char drive, uint64_t bytes);
    uint64_t free_bytes(char drive) const;
    // Entries a root directory can hold (unlimited unless set); creating
    // one more fails as a full root directory does.
    void set_root_entry_limit(char drive, size_t entries);
    std::optional<size_t> root_entry_limit(char drive) const;
    // The allocation unit, when set: a file takes whole clusters of the free
    // space and a subdirectory holds cluster_bytes / 32 entries a cluster,
    // "." and ".." among them. Unset, a file takes its bytes and a
    // subdirectory grows without taking any.
    void set_cluster_bytes(char drive, uint32_t bytes);
    std::optional<uint32_t> cluster_bytes(char drive) const;
    // The space a file of `size` bytes takes on `drive`.
    uint64_t allocated_bytes(char drive, uint64_t size) const;
    // The size a file of `size` bytes can grow to: its own space and the
    // free space it can take.
    uint64_t reach(char drive, uint64_t size) const;
    // A write-protected disk: the services meet a critical error on what
    // would write to it.
    void set_write_protected(char drive);
    bool write_protected(char drive) const;
    // Before a service puts a new entry into `where.parent`: a full root
    // directory takes none (too_many_open_files, as FreeDOS's kernel says),
    // a subdirectory whose clusters are full takes one more cluster from the
    // free space, or none when no cluster is free (disk_full).
    DosError make_room(const Resolved& where);

    // Set-up and inspection for tests and the runner. write_file and
    // make_directory create the directories on the way; they do not touch
    // the free space.
    void make_directory(std::string_view name);
    void write_file(std::string_view name, std::string_view bytes,
                    uint8_t attributes = attribute_archive);
    std::optional<std::string> read_file(std::string_view name) const;
    std::optional<uint8_t> attributes(std::string_view name) const;
    void set_attributes(std::string_view name, uint8_t attributes);
    bool exists(std::string_view name) const;
    void remove(std::string_view name);
    // Names of the entries of a directory, in directory order.
    std::vector<std::string> list(std::string_view directory) const;

    // For the services: where a DOS name leads. Never throws.
    Resolved resolve(std::string_view name);
    DosEntry& root(char drive);

  private:
    struct Drive {
        DosEntry root;
        std::vector<std::string> current; // components of the current directory
        uint64_t free_bytes = default_free_bytes;
        std::optional<size_t> root_entry_limit;
        std::optional<uint32_t> cluster_bytes;
        bool write_protected = false;
    };
    Drive* drive_of(char drive);
    const Drive* drive_of(char drive) const;
    Resolved must_resolve(std::string_view name) const;

    std::vector<std::pair<char, std::unique_ptr<Drive>>> drives_;
    char current_drive_ = 'C';
};

} // namespace vorni::sim
