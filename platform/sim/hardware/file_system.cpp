/*
 * Holds the simulated PC's disks in memory, each drive a tree of entries, with DOS's rules for
 * names, slots and space. resolve is the centre: it walks a path from the root or the current
 * directory to an entry and its parent, and the operations on names work on what it returns.
 * add_entry and take_entry change a directory's list but not the free bytes; callers account for
 * file contents themselves, and make_room charges for a directory's own growth.
 */
#include "platform/sim/hardware/file_system.h"

#include <algorithm>
#include <stdexcept>

namespace vorni::sim {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Characters DOS refuses in a name (beside the control bytes); a blank is
// taken, as DOS's file services take it.
bool refused_in_names(char c) {
    // The cast keeps characters from 80h up out of the control bytes where char is signed. '*' and
    // '?' are not listed, so patterns get through.
    return uint8_t(c) < 0x20 ||
           std::string_view("\"/\\[]:|<>+=;,").find(c) != std::string_view::npos;
}

// One field of the 11-byte form a name has in a control block: padded with
// blanks, a '*' filling the rest of the field with '?'.
std::string fcb_field(std::string_view part, size_t width) {
    std::string field;
    for (char c : part) {
        if (field.size() == width) break;
        if (c == '*') {
            field.resize(width, '?');
            break;
        }
        field.push_back(c);
    }
    field.resize(width, ' ');
    return field;
}

// "READ.ME" becomes "READ" with four blanks and "ME" with one. Without a dot the extension is
// blank, so the pattern "*" matches only names that have none.
std::string fcb_form(std::string_view name) {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    return fcb_field(base, 8) + fcb_field(extension, 3);
}

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    parts.reserve(8); // a path's usual depth, in one allocation
    size_t start = 0;
    // Runs one past the end to add the last part. "A\" gives "A" and an empty part, by which
    // resolve knows a trailing separator. The parts view the path, which must outlive them.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

DosEntry* entry_named(DosEntry& directory, std::string_view name) {
    for (const std::unique_ptr<DosEntry>& entry : directory.entries)
        if (entry->name == name) return entry.get();
    return nullptr;
}

std::string joined(char drive, const std::vector<std::string>& components) {
    std::string full{drive, ':', '\\'};
    for (size_t i = 0; i < components.size(); ++i) {
        if (i) full += '\\';
        full += components[i];
    }
    return full;
}

} // namespace

// Brings a name into the form entries are stored and compared in: "longfilename.text" becomes
// "LONGFILE.TEX", and "name." becomes "NAME". An empty base or a second dot gives nothing, so
// resolve handles "." and ".." before it calls this.
std::optional<std::string> dos_component(std::string_view component) {
    size_t dot = component.find('.');
    std::string_view base = component.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : component.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
    std::string name;
    for (char c : base.substr(0, 8)) name.push_back(upper(c));
    if (!extension.empty()) {
        name.push_back('.');
        for (char c : extension.substr(0, 3)) name.push_back(upper(c));
    }
    // Runs on the shortened name, so a refused character behind the eighth is cut off rather than
    // refused.
    for (char c : name)
        if (c != '.' && refused_in_names(c)) return std::nullopt;
    return name;
}

// Takes the first free slot: with 0, 1 and 3 in use the new entry gets 2 and goes in before 3.
// That keeps the list sorted by slot, on which this loop and the searches rely.
DosEntry& add_entry(DosEntry& directory, std::unique_ptr<DosEntry> entry) {
    uint16_t slot = 0;
    auto place = directory.entries.begin();
    while (place != directory.entries.end() && (*place)->slot == slot) {
        ++slot;
        ++place;
    }
    entry->slot = slot;
    DosEntry& added = **directory.entries.insert(place, std::move(entry));
    // Does not go down on a deletion: make_room takes it for the size the directory has reached.
    directory.most_entries = std::max(directory.most_entries, uint16_t(directory.entries.size()));
    return added;
}

// The other entries keep their slots, which leaves a gap for add_entry and lets a running search
// go on. An entry that is not in this directory gives null.
std::unique_ptr<DosEntry> take_entry(DosEntry& directory, const DosEntry* entry) {
    auto held = std::find_if(directory.entries.begin(), directory.entries.end(),
                             [&](const std::unique_ptr<DosEntry>& e) { return e.get() == entry; });
    if (held == directory.entries.end()) return nullptr;
    std::unique_ptr<DosEntry> taken = std::move(*held);
    directory.entries.erase(held);
    return taken;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
    const std::string wanted = fcb_form(pattern);
    const std::string have = fcb_form(name);
    // Both forms are 11 characters long. A '?' matches a blank too, so "A?.TXT" finds "A.TXT".
    for (size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i] != '?' && wanted[i] != have[i]) return false;
    return true;
}

void FileSystem::add_drive(char drive) {
    drive = upper(drive);
    if (drive_of(drive)) return;
    auto added = std::make_unique<Drive>();
    added->root.attributes = attribute_directory;
    drives_.emplace_back(drive, std::move(added));
}

bool FileSystem::has_drive(char drive) const {
    return drive_of(upper(drive)) != nullptr;
}

std::vector<char> FileSystem::drives() const {
    std::vector<char> letters;
    for (const auto& [letter, drive] : drives_) letters.push_back(letter);
    return letters;
}

FileSystem::Drive* FileSystem::drive_of(char drive) {
    for (auto& [letter, held] : drives_)
        if (letter == upper(drive)) return held.get();
    return nullptr;
}

const FileSystem::Drive* FileSystem::drive_of(char drive) const {
    return const_cast<FileSystem*>(this)->drive_of(drive);
}

void FileSystem::set_current_drive(char drive) {
    if (!has_drive(drive)) throw std::runtime_error(std::string("no drive ") + drive + ":");
    current_drive_ = upper(drive);
}

void FileSystem::set_current_directory(char drive, std::string_view directory) {
    Drive* held = drive_of(drive);
    if (!held) throw std::runtime_error(std::string("no drive ") + drive + ":");
    std::string full{upper(drive), ':', '\\'};
    full += directory.starts_with('\\') ? directory.substr(1) : directory;
    Resolved where = resolve(full);
    if (where.error != DosError::none || !where.entry || !where.entry->is_directory())
        throw std::runtime_error("no directory " + full);
    // Cleared only now, so a directory that is refused leaves the old one in place.
    held->current.clear();
    // The parts view this string, so it must outlive the loop.
    const std::string below_root = where.full_name.substr(3);
    for (std::string_view part : split_path(below_root))
        if (!part.empty()) held->current.emplace_back(part);
}

std::string FileSystem::current_directory(char drive) const {
    const Drive* held = drive_of(drive);
    if (!held) return "";
    return joined(upper(drive), held->current).substr(3);
}

void FileSystem::set_free_bytes(char drive, uint64_t bytes) {
    if (Drive* held = drive_of(drive)) held->free_bytes = bytes;
}

uint64_t FileSystem::free_bytes(char drive) const {
    const Drive* held = drive_of(drive);
    return held ? held->free_bytes : 0;
}

void FileSystem::set_root_entry_limit(char drive, size_t entries) {
    if (Drive* held = drive_of(drive)) held->root_entry_limit = entries;
}

std::optional<size_t> FileSystem::root_entry_limit(char drive) const {
    const Drive* held = drive_of(drive);
    return held ? held->root_entry_limit : std::nullopt;
}

void FileSystem::set_cluster_bytes(char drive, uint32_t bytes) {
    if (Drive* held = drive_of(drive)) held->cluster_bytes = bytes;
}

std::optional<uint32_t> FileSystem::cluster_bytes(char drive) const {
    const Drive* held = drive_of(drive);
    return held ? held->cluster_bytes : std::nullopt;
}

// Rounds up to whole clusters: with 2048, 1 byte takes 2048 and an empty file takes none. Without
// a cluster size the size itself counts.
uint64_t FileSystem::allocated_bytes(char drive, uint64_t size) const {
    const std::optional<uint32_t> cluster = cluster_bytes(drive);
    return cluster ? (size + *cluster - 1) / *cluster * *cluster : size;
}

// The size a file can grow to: its own clusters and the whole ones still free. With clusters of
// 2048, a size of 5000 and 3000 bytes free this is 6144 + 2048 = 8192.
uint64_t FileSystem::reach(char drive, uint64_t size) const {
    const std::optional<uint32_t> cluster = cluster_bytes(drive);
    const uint64_t free = free_bytes(drive);
    return allocated_bytes(drive, size) + (cluster ? free / *cluster * *cluster : free);
}

void FileSystem::set_write_protected(char drive) {
    if (Drive* held = drive_of(drive)) held->write_protected = true;
}

bool FileSystem::write_protected(char drive) const {
    const Drive* held = drive_of(drive);
    return held && held->write_protected;
}

// Checks that the directory can take one more entry and charges the drive if that needs a new
// cluster. The caller must then add the entry: until add_entry counts it, a second call would
// charge the cluster again.
DosError FileSystem::make_room(const Resolved& where) {
    Drive* drive = drive_of(where.drive);
    if (!drive || !where.parent) return DosError::path_not_found;
    const DosEntry& directory = *where.parent;
    // A root does not grow: it has a fixed limit or none, and its entries cost no space.
    if (&directory == &drive->root)
        return drive->root_entry_limit && directory.entries.size() >= *drive->root_entry_limit
                   ? DosError::too_many_open_files
                   : DosError::none;
    if (!drive->cluster_bytes) return DosError::none;
    const uint32_t cluster = *drive->cluster_bytes;
    // A subdirectory's first cluster begins with its "." and ".." entries.
    constexpr size_t dots = 2;
    const size_t per_cluster = std::max<size_t>(cluster / 32, 1);
    // The clusters the directory had at its fullest. With 2048 bytes there are 64 entries to a
    // cluster, so 62 files and the two dots fill the first and the next file costs a second. Gaps
    // left by deletions are refilled free of charge.
    const size_t clusters =
        std::max<size_t>((directory.most_entries + dots + per_cluster - 1) / per_cluster, 1);
    if (directory.entries.size() + dots < clusters * per_cluster) return DosError::none;
    if (drive->free_bytes < cluster) return DosError::disk_full;
    drive->free_bytes -= cluster;
    return DosError::none;
}

DosEntry& FileSystem::root(char drive) {
    Drive* held = drive_of(drive);
    if (!held) throw std::runtime_error(std::string("no drive ") + drive + ":");
    return held->root;
}

// Gives an error, or the entry, or neither when the name is free or holds wildcards; parent and
// name are then ready for add_entry or a search. The pointers hold only as long as the entries
// they lead to stay in the tree.
Resolved FileSystem::resolve(std::string_view name) {
    Resolved where;
    where.drive = current_drive_;
    if (name.size() >= 2 && name[1] == ':') {
        where.drive = upper(name[0]);
        name.remove_prefix(2);
    }
    Drive* drive = drive_of(where.drive);
    if (!drive) {
        where.error = DosError::path_not_found;
        return where;
    }
    // "C:NAME" is not absolute: it starts from that drive's own current directory.
    const bool absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
    if (absolute) name.remove_prefix(1);

    // The directories on the way, from the root; their names are the full
    // name's components.
    std::vector<DosEntry*> walk;
    walk.reserve(8); // a path's usual depth, in one allocation
    walk.push_back(&drive->root);
    const auto full_name = [&](const std::string* file) {
        std::string full{where.drive, ':', '\\'};
        for (size_t i = 1; i < walk.size(); ++i) full += (i > 1 ? "\\" : "") + walk[i]->name;
        if (file) full += (walk.size() > 1 ? "\\" : "") + *file;
        return full;
    };
    if (!absolute) {
        // If part of the current directory has been deleted, the walk starts from what is left of
        // it.
        for (const std::string& part : drive->current) {
            DosEntry* next = entry_named(*walk.back(), part);
            if (!next) break;
            walk.push_back(next);
        }
    }

    std::vector<std::string_view> parts = split_path(name);
    if (name.empty()) parts.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        // With a trailing separator the last part is empty, so the name before it is looked up as
        // a directory on the way and must exist.
        const bool last = i + 1 == parts.size();
        // Separators in a row count as one, as the kernels read a path
        // ("C:\SUITE\\_TMP"); a separator at the end still names the directory.
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            if (walk.size() == 1) {
                where.error = DosError::path_not_found;
                return where;
            }
            walk.pop_back();
            continue;
        }
        std::optional<std::string> component = dos_component(part);
        // A last part that is no name gives file_not_found; a bad or missing one on the way gives
        // path_not_found.
        if (last) {
            if (!component) {
                where.error = DosError::file_not_found;
                return where;
            }
            where.parent = walk.back();
            where.name = *component;
            where.has_wildcards = component->find_first_of("*?") != std::string::npos;
            where.entry = where.has_wildcards ? nullptr : entry_named(*walk.back(), *component);
            where.full_name = full_name(&where.name);
            return where;
        }
        DosEntry* next = component ? entry_named(*walk.back(), *component) : nullptr;
        if (!next || !next->is_directory()) {
            where.error = DosError::path_not_found;
            return where;
        }
        walk.push_back(next);
    }
    // The name is a directory itself (a root, ".", "..", or a trailing backslash).
    where.ends_in_separator = parts.empty() || parts.back().empty();
    where.entry = walk.back();
    where.parent = walk.size() > 1 ? walk[walk.size() - 2] : nullptr;
    where.name = walk.size() > 1 ? walk.back()->name : "";
    where.full_name = full_name(nullptr);
    // A root comes out with no parent and an empty name; write_file and remove refuse it by the
    // missing parent.
    return where;
}

// Throws where the DOS services report an error code. A free name is no error, so callers still
// have to test the entry.
Resolved FileSystem::must_resolve(std::string_view name) const {
    Resolved where = const_cast<FileSystem*>(this)->resolve(name);
    if (where.error != DosError::none) throw std::runtime_error("no path to " + std::string(name));
    return where;
}

// Makes each missing directory in turn: for "C:\A\B" first "C:\A", then "C:\A\B". The separator is
// added only once the entry exists, as resolve refuses a missing name with one behind it.
void FileSystem::make_directory(std::string_view name) {
    std::string so_far;
    if (name.size() >= 2 && name[1] == ':') {
        so_far = std::string(name.substr(0, 2));
        name.remove_prefix(2);
    }
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
        so_far += '\\';
        name.remove_prefix(1);
    }
    for (std::string_view part : split_path(name)) {
        if (part.empty()) continue;
        so_far += part;
        Resolved where = must_resolve(so_far);
        if (!where.entry) {
            auto directory = std::make_unique<DosEntry>();
            directory->name = where.name;
            directory->attributes = attribute_directory;
            add_entry(*where.parent, std::move(directory));
        } else if (!where.entry->is_directory()) {
            throw std::runtime_error(so_far + " is a file");
        }
        so_far += '\\';
    }
}

// Makes the directories on the way as well. An existing file keeps its entry and its shared bytes,
// so handles open on it see the new contents. The free bytes are not adjusted.
void FileSystem::write_file(std::string_view name, std::string_view bytes, uint8_t attributes) {
    size_t cut = name.find_last_of("\\/");
    if (cut != std::string_view::npos && cut > 0 && name.substr(0, cut).back() != ':')
        make_directory(name.substr(0, cut));
    Resolved where = must_resolve(name);
    if (!where.parent || where.has_wildcards)
        throw std::runtime_error("not a file name: " + std::string(name));
    if (!where.entry) {
        auto file = std::make_unique<DosEntry>();
        file->name = where.name;
        where.entry = &add_entry(*where.parent, std::move(file));
    }
    if (where.entry->is_directory())
        throw std::runtime_error(std::string(name) + " is a directory");
    where.entry->attributes = attributes;
    *where.entry->bytes = bytes;
}

std::optional<std::string> FileSystem::read_file(std::string_view name) const {
    Resolved where = const_cast<FileSystem*>(this)->resolve(name);
    if (where.error != DosError::none || !where.entry || where.entry->is_directory())
        return std::nullopt;
    return *where.entry->bytes;
}

std::optional<uint8_t> FileSystem::attributes(std::string_view name) const {
    Resolved where = const_cast<FileSystem*>(this)->resolve(name);
    if (where.error != DosError::none || !where.entry) return std::nullopt;
    return where.entry->attributes;
}

void FileSystem::set_attributes(std::string_view name, uint8_t attributes) {
    Resolved where = must_resolve(name);
    if (!where.entry) throw std::runtime_error("no entry " + std::string(name));
    where.entry->attributes = attributes;
}

// True for directories too; a name with wildcards is not found.
bool FileSystem::exists(std::string_view name) const {
    return attributes(name).has_value();
}

// A directory goes with all it holds, and read-only does not protect an entry here. The free bytes
// stay as they are, unlike in dos_delete.
void FileSystem::remove(std::string_view name) {
    Resolved where = must_resolve(name);
    if (!where.entry || !where.parent) throw std::runtime_error("no entry " + std::string(name));
    take_entry(*where.parent, where.entry);
}

std::vector<std::string> FileSystem::list(std::string_view directory) const {
    Resolved where = must_resolve(directory);
    if (!where.entry || !where.entry->is_directory())
        throw std::runtime_error("no directory " + std::string(directory));
    std::vector<std::string> names;
    // In slot order, without the dots that a search reports.
    for (const std::unique_ptr<DosEntry>& entry : where.entry->entries)
        names.push_back(entry->name);
    return names;
}

} // namespace vorni::sim
