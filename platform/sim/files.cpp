// The file services of DOS (INT 21h) on the simulated PC, with DOS's error
// codes: each reaches the current machine's disks and handle table.
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/sim/file_io.h"
#include "platform/sim/service_call.h"

namespace vorni {

using namespace sim;

namespace {

// Every file the program writes is stamped 15 March 1995, 12:00.
constexpr uint16_t stamp_date = (1995 - 1980) << 9 | 3 << 5 | 15;
// The hour sits in the top five bits and the minutes in the six below, so noon is 6000h; the date
// above comes to 1E6Fh.
constexpr uint16_t stamp_time = 12 << 11;
// Attributes that find-first only reports when asked for them.
constexpr uint8_t special_attributes = attribute_hidden | attribute_system | attribute_directory;

std::string access_name(FileAccess access) {
    switch (access) {
    case FileAccess::read_only: return "read";
    case FileAccess::write_only: return "write";
    case FileAccess::read_write: return "read-write";
    }
    return "access " + hex_byte(uint8_t(access));
}

// What DOS refuses before it looks for the entry itself: a directory on the
// way that is missing, a last component that is no name, a name that ends
// in a separator, and wildcards where the service takes none.
DosError name_error(const Resolved& where, bool wildcards_allowed) {
    // An error from resolve goes first: with one set, the entry and its parent are not filled in.
    if (where.error != DosError::none) return where.error;
    // A root or an empty path counts as ending in a separator too, so opening "C:\" is
    // path_not_found, while "C:\SUITE\.." passes here and is refused later as a directory.
    if (where.ends_in_separator || (where.has_wildcards && !wildcards_allowed))
        return DosError::path_not_found;
    return DosError::none;
}

// What would write to a write-protected disk: its driver reports critical
// error 00h, which goes to the program's handler or fails the call.
std::optional<DosError> refused_by_protection(ServiceCall& call, char drive) {
    // Asked after the checks of names and attributes and before the first change, so a missing
    // file on a protected disk is still file_not_found. Callers return the error as it stands, not
    // through call.fail.
    if (!call.machine().fs().write_protected(drive)) return std::nullopt;
    return call.critical_error(CriticalError{critical_write_protect});
}

// A special attribute hides the entry unless the search asked for it; read-only and archive hide
// nothing. Asking for hidden files still reports the plain ones.
bool found_by(const DosEntry& entry, const FindSearch& search) {
    return (entry.attributes & special_attributes & ~search.attributes) == 0 &&
           dos_wildcard_match(search.pattern, entry.name);
}

// Fills the find data for `entry`, found at `place` in its directory.
void fill_find_data(FindData& data, char drive, uint16_t search, uint16_t place,
                    const DosEntry& entry) {
    std::memset(&data, 0, sizeof data);
    // Carries the search over to dos_find_next, which must read the same offsets: the search
    // number at 1 and the place at 3. Both lie at odd offsets, hence the byte copies.
    data.reserved[0] = uint8_t(drive);
    std::memcpy(&data.reserved[1], &search, sizeof search);
    std::memcpy(&data.reserved[3], &place, sizeof place);
    data.attribute = entry.attributes;
    data.time = entry.time;
    data.date = entry.date;
    data.size = entry.is_directory() ? 0 : uint32_t(entry.bytes->size());
    // No terminator is copied: the zeroing above supplies it, and found() relies on it. A name
    // from dos_component has at most 8 + 1 + 3 = 12 characters.
    std::memcpy(data.name, entry.name.data(), entry.name.size());
}

// The character device a name stands for: its last part without the
// extension, as DOS's device names are matched.
std::optional<std::string> device_named(std::string_view name) {
    static const char* const devices[] = {"CON",  "AUX",  "PRN",  "NUL",  "LPT1", "LPT2",
                                          "LPT3", "COM1", "COM2", "COM3", "COM4", "CLOCK$"};
    const size_t start = name.find_last_of("\\:") + 1;
    // Without a separator npos + 1 has wrapped to 0, and without a dot substr stops at the end.
    // "C:\DATA\con.txt" gives "con", which is then put in upper case.
    std::string base(name.substr(start, name.find('.', start) - start));
    for (char& c : base) c = char(std::toupper(uint8_t(c)));
    for (const char* device : devices)
        if (base == device) return base;
    return std::nullopt;
}

std::string found(const FindData& data) {
    return "'" + std::string(data.name) + "'";
}

// A directory as a search sees it: a subdirectory begins with its "." and
// ".." entries, which DOS keeps on disk and find-first reports. A search
// remembers the place of the entry it found last and goes on behind it, so
// deleting the entries found does not disturb it.
class SearchedDirectory {
  public:
    // Keeps a reference to the directory, which must outlive this object. In a root slot 0 is
    // place 0; in a subdirectory places 0 and 1 are the dots and slot 0 is place 2.
    SearchedDirectory(const DosEntry& directory, bool is_root)
        : directory_(directory), first_slot_place_(is_root ? 0 : 2) {
        dot_.name = ".";
        dot_dot_.name = "..";
        dot_.attributes = dot_dot_.attributes = attribute_directory;
    }
    // The entry may be one of the two dots held by the SearchedDirectory, so the pointer is good
    // only while that object lives.
    struct Found {
        const DosEntry* entry = nullptr;
        uint16_t place = 0;
    };
    // The first entry the search finds at `from_place` or behind it.
    std::optional<Found> search_from(const FindSearch& search, uint32_t from_place) const {
        for (uint16_t place = 0; place < first_slot_place_; ++place) {
            const DosEntry& dot = place == 0 ? dot_ : dot_dot_;
            if (place >= from_place && found_by(dot, search)) return Found{&dot, place};
        }
        for (const std::unique_ptr<DosEntry>& entry : directory_.entries) {
            // The place comes from the slot, not from the index in the list, so it stays the same
            // when earlier entries are deleted: slot 3 of a subdirectory is place 5 whatever is
            // gone before it.
            const uint16_t place = uint16_t(first_slot_place_ + entry->slot);
            if (place >= from_place && found_by(*entry, search)) return Found{entry.get(), place};
        }
        return std::nullopt;
    }

  private:
    const DosEntry& directory_;
    uint16_t first_slot_place_;
    DosEntry dot_;
    DosEntry dot_dot_;
};

} // namespace

// Checks the access value, then for a free handle, then the name, so with a full table even a
// missing file reports too_many_open_files. The handle's record shares the file's bytes with the
// directory entry.
DosResult<FileHandle> dos_open(const char* name, FileAccess access) {
    ServiceCall call(ServiceId::open, [&] { return quoted(name) + " " + access_name(access); });
    if (std::optional<DosError> injected = call.injected()) return {0, *injected};
    Machine& machine = call.machine();
    if (uint8_t(access) > uint8_t(FileAccess::read_write))
        return {0, call.fail(DosError::invalid_access)};
    // DOS takes a free handle before it looks for the file.
    if (machine.handles().in_use() == Handles::count)
        return {0, call.fail(DosError::too_many_open_files)};
    if (names_printer(name)) {
        OpenFile printer;
        printer.device = Device::printer;
        printer.access = access;
        // add gives nothing only when the table is full, which the check above has ruled out, so
        // the result can be dereferenced. The same holds for the other two calls of add.
        FileHandle handle = *machine.handles().add(printer);
        call.succeed([&] { return "handle " + std::to_string(handle); });
        return {handle, DosError::none};
    }
    Resolved where = machine.fs().resolve(name);
    if (DosError error = name_error(where, false); error != DosError::none)
        return {0, call.fail(error)};
    if (!where.entry) return {0, call.fail(DosError::file_not_found)};
    if (where.entry->is_directory()) return {0, call.fail(DosError::access_denied)};
    if ((where.entry->attributes & attribute_read_only) && access != FileAccess::read_only)
        return {0, call.fail(DosError::access_denied)};
    FileHandle handle = *machine.handles().add(open_file_for(where, access));
    call.succeed([&] { return "handle " + std::to_string(handle); });
    return {handle, DosError::none};
}

// Creates a file or empties the one there, then opens it. Of the attributes asked for only the low
// three bits count (read-only, hidden, system), and the archive bit is added.
DosResult<FileHandle> dos_create(const char* name, uint16_t attributes) {
    ServiceCall call(ServiceId::create,
                     [&] { return quoted(name) + " attributes " + hex_byte(attributes); });
    if (std::optional<DosError> injected = call.injected()) return {0, *injected};
    Machine& machine = call.machine();
    FileSystem& fs = machine.fs();
    if (machine.handles().in_use() == Handles::count)
        return {0, call.fail(DosError::too_many_open_files)};
    Resolved where = fs.resolve(name);
    if (DosError error = name_error(where, false); error != DosError::none)
        return {0, call.fail(error)};
    if (where.entry) {
        // DOS empties only a plain file: not a read-only, hidden or system one.
        constexpr uint8_t kept =
            attribute_directory | attribute_read_only | attribute_hidden | attribute_system;
        if (where.entry->attributes & kept) return {0, call.fail(DosError::access_denied)};
        if (std::optional<DosError> refused = refused_by_protection(call, where.drive))
            return {0, *refused};
        // The space goes back while the old size is still known. With clusters of 2048 bytes a
        // file of 5000 frees 3 * 2048 = 6144. Clearing keeps the shared string itself, so other
        // handles on the file see it empty.
        fs.set_free_bytes(where.drive,
                          fs.free_bytes(where.drive) +
                              fs.allocated_bytes(where.drive, where.entry->bytes->size()));
        where.entry->bytes->clear();
    } else {
        if (std::optional<DosError> refused = refused_by_protection(call, where.drive))
            return {0, *refused};
        // Comes after the other checks because make_room may already charge a cluster for the
        // directory; from here on the entry must be added.
        if (DosError error = fs.make_room(where); error != DosError::none)
            return {0, call.fail(error)};
        auto entry = std::make_unique<DosEntry>();
        entry->name = where.name;
        where.entry = &add_entry(*where.parent, std::move(entry));
    }
    where.entry->attributes = uint8_t((attributes & 0x07) | attribute_archive);
    where.entry->date = stamp_date;
    where.entry->time = stamp_time;
    // The new handle can write even if the file was just made read-only: dos_write looks at the
    // access, not at the attribute.
    FileHandle handle = *machine.handles().add(open_file_for(where, FileAccess::read_write));
    call.succeed([&] { return "handle " + std::to_string(handle); });
    return {handle, DosError::none};
}

// Frees the number for reuse, standard devices included: after closing handle 1, with 0 still
// open, the next file opened becomes handle 1.
DosStatus dos_close(FileHandle handle) {
    ServiceCall call(ServiceId::close, [&] { return "handle " + std::to_string(handle); });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    if (!call.machine().handles().close(handle)) return {call.fail(DosError::invalid_handle)};
    call.succeed();
    return {};
}

DosResult<uint16_t> dos_read(FileHandle handle, void* buffer, uint16_t count) {
    ServiceCall call(ServiceId::read, [&] {
        return "handle " + std::to_string(handle) + " " + std::to_string(count) + " bytes";
    });
    if (std::optional<DosError> injected = call.injected()) return {0, *injected};
    OpenFile* file = call.machine().handles().find(handle);
    if (!file) return {0, call.fail(DosError::invalid_handle)};
    // A handle opened for writing only is valid but may not read, hence a different error from the
    // one above.
    if (!file->can_read()) return {0, call.fail(DosError::access_denied)};
    uint16_t taken = read_bytes(*file, static_cast<uint8_t*>(buffer), count);
    call.succeed([&] { return std::to_string(taken) + " bytes"; });
    return {taken, DosError::none};
}

DosResult<uint16_t> dos_write(FileHandle handle, const void* buffer, uint16_t count) {
    ServiceCall call(ServiceId::write, [&] {
        return "handle " + std::to_string(handle) + " " + std::to_string(count) + " bytes";
    });
    if (std::optional<DosError> injected = call.injected()) return {0, *injected};
    OpenFile* file = call.machine().handles().find(handle);
    if (!file) return {0, call.fail(DosError::invalid_handle)};
    if (!file->can_write()) return {0, call.fail(DosError::access_denied)};
    if (file->device == Device::printer) {
        const Printer::WriteOutcome printed =
            call.machine().printer().write(static_cast<const uint8_t*>(buffer), count, file->raw);
        if (printed.critical) return {0, call.critical_error(*printed.critical)};
        call.succeed([&] { return std::to_string(printed.stored) + " bytes"; });
        return {printed.stored, DosError::none};
    }
    // A device's record keeps the default drive C, so without this test a write to a device would
    // fail when C is protected.
    if (!file->device)
        if (std::optional<DosError> refused = refused_by_protection(call, file->drive))
            return {0, *refused};
    uint16_t stored =
        write_bytes(call.machine(), *file, static_cast<const uint8_t*>(buffer), count);
    // A write of no bytes cuts the file at its position in DOS, so the report names the position
    // instead of a count. Such a write still passes the protection check above.
    call.succeed([&] {
        return count == 0 ? "cut at " + std::to_string(file->position)
                          : std::to_string(stored) + " bytes";
    });
    return {stored, DosError::none};
}

// Moves only the position in the handle's record; the file's bytes are not touched, even when the
// new position lies behind their end.
DosResult<uint32_t> dos_seek(FileHandle handle, SeekOrigin origin, int32_t offset) {
    ServiceCall call(ServiceId::seek, [&] {
        return "handle " + std::to_string(handle) + " origin " + std::to_string(unsigned(origin)) +
               " offset " + std::to_string(offset);
    });
    if (std::optional<DosError> injected = call.injected()) return {0, *injected};
    OpenFile* file = call.machine().handles().find(handle);
    if (!file) return {0, call.fail(DosError::invalid_handle)};
    // A device has no position: each seek succeeds with 0, and the origin is not even checked.
    if (file->device) {
        call.succeed("0");
        return {0, DosError::none};
    }
    uint32_t base = 0;
    // With the position at 10, origin current and offset -20, the sum below wraps to FFFFFFF6h and
    // the seek still succeeds.
    switch (origin) {
    case SeekOrigin::start: base = 0; break;
    case SeekOrigin::current: base = file->position; break;
    case SeekOrigin::end: base = uint32_t(file->bytes->size()); break;
    default: return {0, call.fail(DosError::invalid_function)};
    }
    // DOS keeps the position as 32 bits and lets it wrap.
    file->position = base + uint32_t(offset);
    call.succeed([&] { return std::to_string(file->position); });
    return {file->position, DosError::none};
}

DosStatus dos_delete(const char* name) {
    ServiceCall call(ServiceId::delete_file, [&] { return quoted(name); });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    FileSystem& fs = call.machine().fs();
    Resolved where = fs.resolve(name);
    if (DosError error = name_error(where, false); error != DosError::none)
        return {call.fail(error)};
    if (!where.entry) return {call.fail(DosError::file_not_found)};
    if (where.entry->is_directory() || (where.entry->attributes & attribute_read_only))
        return {call.fail(DosError::access_denied)};
    if (std::optional<DosError> refused = refused_by_protection(call, where.drive))
        return {*refused};
    // Must come before take_entry, whose result is dropped: that destroys the entry. A handle
    // still open on the file keeps the bytes through its own shared pointer.
    fs.set_free_bytes(where.drive, fs.free_bytes(where.drive) +
                                       fs.allocated_bytes(where.drive, where.entry->bytes->size()));
    take_entry(*where.parent, where.entry);
    call.succeed();
    return {};
}

DosStatus dos_rename(const char* old_name, const char* new_name) {
    ServiceCall call(ServiceId::rename,
                     [&] { return quoted(old_name) + " to " + quoted(new_name); });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    FileSystem& fs = call.machine().fs();
    // Both names are resolved before either is judged; resolving changes nothing in the tree, so
    // the pointers in from stay good.
    Resolved from = fs.resolve(old_name);
    Resolved to = fs.resolve(new_name);
    if (DosError error = name_error(from, false); error != DosError::none)
        return {call.fail(error)};
    if (DosError error = name_error(to, false); error != DosError::none) return {call.fail(error)};
    if (from.drive != to.drive) return {call.fail(DosError::not_same_device)};
    if (!from.entry) return {call.fail(DosError::file_not_found)};
    // Holds as well when both names lead to the same entry: names are put in upper case first, so
    // "a.txt" to "A.TXT" is refused.
    if (to.entry) return {call.fail(DosError::access_denied)};
    // A directory keeps its place; only files move between directories.
    if (from.entry->is_directory() && from.parent != to.parent)
        return {call.fail(DosError::access_denied)};
    if (std::optional<DosError> refused = refused_by_protection(call, from.drive))
        return {*refused};
    // Only a move adds an entry to a directory. Its room is claimed before the name changes, so a
    // full disk leaves the old entry as it was.
    if (from.parent != to.parent)
        if (DosError error = fs.make_room(to); error != DosError::none) return {call.fail(error)};
    // Within its directory the entry keeps its slot; moved, it takes a new one.
    from.entry->name = to.name;
    if (from.parent != to.parent) add_entry(*to.parent, take_entry(*from.parent, from.entry));
    call.succeed();
    return {};
}

// Keeps pattern, directory and attributes in the machine under a number; the caller's find data
// receives that number and the place of the hit, which is what dos_find_next goes on from.
DosStatus dos_find_first(const char* pattern, uint16_t attributes, FindData& data) {
    ServiceCall call(ServiceId::find_first,
                     [&] { return quoted(pattern) + " attributes " + hex_byte(attributes); });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    Machine& machine = call.machine();
    FileSystem& fs = machine.fs();
    Resolved where = fs.resolve(pattern);
    if (DosError error = name_error(where, true); error != DosError::none)
        return {call.fail(error)};
    // A device is found in whatever existing directory is named and whatever the attributes asked
    // for, without adding a search. "C:\SUITE\NUL" thus tells whether the directory exists, since
    // a missing one has already failed above.
    if (std::optional<std::string> device = device_named(pattern); device && !where.has_wildcards) {
        std::memset(&data, 0, sizeof data);
        data.attribute = attribute_device;
        std::memcpy(data.name, device->data(), device->size());
        call.succeed(found(data));
        return {};
    }
    // "C:\SUITE\*.DAT" leaves "C:\SUITE". "C:\*.DAT" leaves only "C:", which would mean the
    // current directory of C, so the next line puts the backslash of the root back.
    const std::string directory = where.full_name.substr(0, where.full_name.find_last_of('\\'));
    FindSearch search{directory.size() == 2 ? directory + "\\" : directory, where.name,
                      uint16_t(attributes & 0xFF)};
    const SearchedDirectory searched(*where.parent, where.parent == &fs.root(where.drive));
    std::optional<SearchedDirectory::Found> found_entry = searched.search_from(search, 0);
    // Nothing found is "no more files", whether the name held wildcards or not.
    if (!found_entry) return {call.fail(DosError::no_more_files)};
    const uint16_t number = machine.add_search(search);
    fill_find_data(data, where.drive, number, found_entry->place, *found_entry->entry);
    call.succeed([&] { return found(data); });
    return {};
}

// The find data is rewritten only on a hit, with the same number and the new place, so after "no
// more files" it still describes the last entry found.
DosStatus dos_find_next(FindData& data) {
    ServiceCall call(ServiceId::find_next, [&] { return "after " + found(data); });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    Machine& machine = call.machine();
    FileSystem& fs = machine.fs();
    uint16_t number = 0;
    uint16_t last = 0;
    std::memcpy(&number, &data.reserved[1], sizeof number);
    std::memcpy(&last, &data.reserved[3], sizeof last);
    const FindSearch* search = machine.search(number);
    if (!search) return {call.fail(DosError::no_more_files)};
    // The directory is resolved anew by its name, because it may have been deleted or moved since
    // the last call and a kept pointer could dangle. If it is gone, the search ends.
    Resolved where = fs.resolve(search->directory);
    if (where.error != DosError::none || !where.entry || !where.entry->is_directory())
        return {call.fail(DosError::no_more_files)};
    const SearchedDirectory searched(*where.entry, where.entry == &fs.root(where.drive));
    // The sum is 32 bits wide, so after place 65535 it does not wrap to 0 and start the search
    // again.
    std::optional<SearchedDirectory::Found> found_entry = searched.search_from(*search, last + 1u);
    if (!found_entry) return {call.fail(DosError::no_more_files)};
    fill_find_data(data, where.drive, number, found_entry->place, *found_entry->entry);
    call.succeed([&] { return found(data); });
    return {};
}

DosResult<uint16_t> dos_device_info(FileHandle handle) {
    ServiceCall call(ServiceId::device_info, [&] { return "handle " + std::to_string(handle); });
    if (std::optional<DosError> injected = call.injected()) return {0, *injected};
    OpenFile* file = call.machine().handles().find(handle);
    if (!file) return {0, call.fail(DosError::invalid_handle)};
    const uint16_t information = device_information(*file);
    call.succeed([&] { return hex_word(information); });
    return {information, DosError::none};
}

// Only the raw mode bit is kept; the others are dropped without an error. The flag shows again in
// dos_device_info, except for the console, whose word is fixed.
DosStatus dos_set_device_info(FileHandle handle, uint16_t info) {
    ServiceCall call(ServiceId::device_info, [&] {
        return "handle " + std::to_string(handle) + " set " + hex_word(info & 0xFF);
    });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    OpenFile* file = call.machine().handles().find(handle);
    if (!file) return {call.fail(DosError::invalid_handle)};
    if (!file->device) return {call.fail(DosError::invalid_function)};
    file->raw = (info & device_raw_mode) != 0;
    call.succeed();
    return {};
}

ExtendedError dos_extended_error() {
    Machine& machine = Machine::current();
    // DOS 2 has no such function: it leaves AH as it was and clears AL.
    const ExtendedError error =
        machine.dos_version().major < 3 ? ExtendedError{0x5900, 0, 0, 0} : machine.last_error();
    plain_service_call(ServiceId::extended_error, "", "code " + hex_word(error.code));
    return error;
}

// Counts from 0 for A, unlike the drive numbers of the next two services, where 0 is the current
// drive and 1 is A.
uint8_t dos_current_drive() {
    const char drive = Machine::current().fs().current_drive();
    plain_service_call(ServiceId::current_drive, "", std::string(1, drive) + ":");
    return uint8_t(drive - 'A');
}

// Asks through the free space service, which answers FFFFh for a missing drive instead of an error
// code; hence the call succeeds either way. An injected error counts as a missing drive.
bool dos_drive_exists(uint8_t drive_number) {
    ServiceCall call(ServiceId::free_space,
                     [&] { return "drive " + std::to_string(drive_number); });
    if (call.injected()) return false;
    FileSystem& fs = call.machine().fs();
    const char drive = drive_number == 0 ? fs.current_drive() : char('A' + drive_number - 1);
    // Without the limit, 33 would become "a", which has_drive takes for drive A.
    const bool exists = drive_number <= 26 && fs.has_drive(drive);
    call.succeed(
        [&] { return exists ? std::to_string(fs.free_bytes(drive)) + " bytes free" : "FFFFh"; });
    return exists;
}

DosStatus dos_current_directory(uint8_t drive_number, char (&path)[64]) {
    ServiceCall call(ServiceId::current_directory,
                     [&] { return "drive " + std::to_string(drive_number); });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    FileSystem& fs = call.machine().fs();
    const char drive = drive_number == 0 ? fs.current_drive() : char('A' + drive_number - 1);
    if (drive_number > 26 || !fs.has_drive(drive)) return {call.fail(DosError::invalid_drive)};
    const std::string directory = fs.current_directory(drive);
    std::memset(path, 0, sizeof path);
    // At most 63 characters are copied, so the last of the 64 zeroed bytes stays as the
    // terminator. For a root the string is empty.
    std::memcpy(path, directory.data(), std::min<size_t>(directory.size(), sizeof path - 1));
    call.succeed([&] { return "'" + directory + "'"; });
    return {};
}

void dos_disk_reset() {
    Machine::current().count_disk_reset();
    plain_service_call(ServiceId::disk_reset, "");
}

} // namespace vorni
