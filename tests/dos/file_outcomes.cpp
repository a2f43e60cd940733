// What DOS's file, search and memory services answer for a fixed list of
// calls on a prepared tree (see file_outcomes.h), one line per call.
#include "tests/dos/file_outcomes.h"

#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/programs.h"

namespace vorni {

namespace {
void print(const char* s) {
    while (*s) dos_direct_console_output(uint8_t(*s++));
}
void print_number(uint32_t n) {
    char digits[12];
    int i = 0;
    do digits[i++] = char('0' + n % 10);
    while ((n /= 10) != 0);
    while (i) dos_direct_console_output(uint8_t(digits[--i]));
}
void print_hex(uint16_t n) {
    for (int shift = 12; shift >= 0; shift -= 4)
        dos_direct_console_output(uint8_t("0123456789ABCDEF"[(n >> shift) & 15]));
}
void outcome(const char* what, DosError error) {
    print(what);
    print(" ");
    print_number(uint16_t(error));
    if (error != DosError::none) {
        print(" ext ");
        print_number(dos_extended_error().code);
    }
    print("\r\n");
}
// A file's device information without its drive number, which differs
// between the machines.
uint16_t without_drive(uint16_t information) {
    return (information & device_is_character) ? information : uint16_t(information & 0xFFC0);
}
void close_all() {
    for (FileHandle h = 5; h < 20; ++h) (void)dos_close(h);
}
// The names a search finds (all of them, or only the first with its
// attribute byte) and the error that ends it.
void find(const char* what, const char* pattern, uint16_t attributes, bool first_only) {
    FindData data{};
    print(what);
    DosStatus status = dos_find_first(pattern, attributes, data);
    while (status.ok()) {
        print(" ");
        print(data.name);
        if (first_only) {
            print(" attribute ");
            print_hex(data.attribute);
            break;
        }
        status = dos_find_next(data);
    }
    print(" end ");
    print_number(uint16_t(status.error));
    print("\r\n");
}
void find_all(const char* what, const char* pattern, uint16_t attributes) {
    find(what, pattern, attributes, false);
}
void find_first_entry(const char* what, const char* pattern, uint16_t attributes) {
    find(what, pattern, attributes, true);
}
// "?:\\DIR\\Fnnn.DAT" on `drive`, the number in three digits.
void numbered_name(char (&name)[16], char drive, const char* directory, unsigned number) {
    unsigned at = 0;
    name[at++] = drive;
    name[at++] = ':';
    name[at++] = '\\';
    for (const char* c = directory; *c; ++c) name[at++] = *c;
    name[at++] = 'F';
    name[at++] = char('0' + number / 100 % 10);
    name[at++] = char('0' + number / 10 % 10);
    name[at++] = char('0' + number % 10);
    for (const char* c = ".DAT"; *c; ++c) name[at++] = *c;
    name[at] = 0;
}
// Creates `count` empty files Fnnn.DAT in `directory` of `drive`, numbered
// from `first`, and prints how many DOS made.
void create_numbered(const char* what, char drive, const char* directory, unsigned first,
                     unsigned count) {
    unsigned made = 0;
    for (unsigned n = first; n < first + count; ++n) {
        char name[16];
        numbered_name(name, drive, directory, n);
        DosResult<FileHandle> file = dos_create(name, 0);
        if (!file.ok()) continue;
        ++made;
        (void)dos_close(file.value);
    }
    print(what);
    print(" ");
    print_number(made);
    print("\r\n");
}
void delete_numbered(char drive, const char* directory, unsigned first, unsigned count) {
    for (unsigned n = first; n < first + count; ++n) {
        char name[16];
        numbered_name(name, drive, directory, n);
        (void)dos_delete(name);
    }
}
char other_drive(bool existing) {
    uint8_t current = uint8_t(dos_current_drive() + 1);
    for (uint8_t d = existing ? 1 : 17; d <= 26; ++d)
        if (d != current && dos_drive_exists(d) == existing) return char('A' + d - 1);
    return '?';
}
// INT 21h AH=29h with leading separators skipped, on a block of zeros, as a
// command tail's word is parsed: "@" in `text` stands for the current drive's
// letter, "#" for a missing drive's. The line: AL (FFh for an invalid drive),
// the bytes consumed, the drive byte (as "current", "missing" or its number)
// and the eleven name bytes in hex.
void parse(const char* what, const char* text, char missing) {
    const char current = char('A' + dos_current_drive());
    char name[32];
    uint16_t n = 0;
    for (; text[n] && n + 1u < sizeof name; ++n)
        name[n] = text[n] == '@' ? current : text[n] == '#' ? missing : text[n];
    name[n] = 0;
    FileControlBlock fcb{};
    bool invalid = false;
    const uint16_t consumed = dos_parse_file_name(name, 0x01, fcb, invalid);
    print(what);
    print(invalid ? " FF " : " 00 ");
    print_number(consumed);
    const uint8_t drive = fcb.bytes[0];
    print(drive != 0 && drive == uint8_t(current - 'A' + 1)   ? " current "
          : drive != 0 && drive == uint8_t(missing - 'A' + 1) ? " missing "
                                                              : " ");
    if (drive == 0) print("0 ");
    for (int i = 1; i < 12; ++i) {
        dos_direct_console_output(uint8_t("0123456789ABCDEF"[fcb.bytes[i] >> 4]));
        dos_direct_console_output(uint8_t("0123456789ABCDEF"[fcb.bytes[i] & 15]));
    }
    print("\r\n");
}
} // namespace

void write_file_outcomes() {
    using enum FileAccess;
    char missing_drive[] = "?:\\X.DAT";
    missing_drive[0] = other_drive(false);
    char across[] = "?:\\X.DAT";
    across[0] = other_drive(true);
    char missing_pattern[] = "?:\\*.*";
    missing_pattern[0] = missing_drive[0];

    outcome("open-existing", dos_open("\\P\\PATH.DAT", read_only).error);
    close_all();
    outcome("open-missing", dos_open("\\P\\NONE.DAT", read_only).error);
    outcome("open-nopath", dos_open("\\NODIR\\PATH.DAT", read_only).error);
    outcome("open-nodrive", dos_open(missing_drive, read_only).error);
    outcome("open-directory", dos_open("\\P\\TMP", read_only).error);
    outcome("open-root", dos_open("\\", read_only).error);
    outcome("open-wildcard", dos_open("\\P\\*.DAT", read_only).error);
    close_all();
    outcome("open-badchar", dos_open("\\P\\A+B.DAT", read_only).error);
    close_all();
    outcome("open-ro-read", dos_open("\\P\\RO.DAT", read_only).error);
    close_all();
    outcome("open-ro-write", dos_open("\\P\\RO.DAT", write_only).error);
    outcome("open-ro-rw", dos_open("\\P\\RO.DAT", read_write).error);
    outcome("open-hidden", dos_open("\\P\\HID.DAT", read_only).error);
    close_all();
    outcome("open-trailing", dos_open("\\P\\TMP\\", read_only).error);
    outcome("create-badchar", dos_create("\\P\\A+B.DAT", 0).error);
    close_all();
    outcome("delete-badchar", dos_delete("\\P\\A+B.DAT").error);
    outcome("rename-badchar", dos_rename("\\P\\PATH.DAT", "\\P\\A+B.DAT").error);
    outcome("rename-wildcard", dos_rename("\\P\\PATH.DAT", "\\P\\P?.DAT").error);
    outcome("open-dotdot-root", dos_open("\\..\\P\\PATH.DAT", read_only).error);
    close_all();
    outcome("open-lower", dos_open("\\p\\path.dat", read_only).error);
    close_all();
    outcome("open-slashes", dos_open("/P/PATH.DAT", read_only).error);
    close_all();
    // Separators in a row.
    outcome("open-doubled-separator", dos_open("\\P\\\\PATH.DAT", read_only).error);
    close_all();
    outcome("open-doubled-trailing", dos_open("\\P\\TMP\\\\", read_only).error);
    close_all();
    find_all("find-doubled-separator", "\\P\\\\DOWN\\\\???.ZIP", 0);
    outcome("open-long-extension", dos_open("\\P\\PATH.DATXYZ", read_only).error);
    close_all();
    outcome("open-long-name", dos_open("\\P\\DOWN\\VORNIVRSX.TMP", read_only).error);
    close_all();
    outcome("create-ro", dos_create("\\P\\RO.DAT", 0).error);
    close_all();
    outcome("create-dir", dos_create("\\P\\TMP", 0).error);
    close_all();
    outcome("create-nopath", dos_create("\\NODIR\\N.DAT", 0).error);
    close_all();
    outcome("create-wildcard", dos_create("\\P\\N?.DAT", 0).error);
    close_all();
    outcome("delete-missing", dos_delete("\\P\\NONE.DAT").error);
    outcome("delete-nopath", dos_delete("\\NODIR\\X.DAT").error);
    outcome("delete-ro", dos_delete("\\P\\RO.DAT").error);
    outcome("delete-dir", dos_delete("\\P\\TMP").error);
    outcome("delete-wildcard", dos_delete("\\P\\DOWN\\*.ZIP").error);
    outcome("rename-missing", dos_rename("\\P\\NONE.DAT", "\\P\\X.DAT").error);
    outcome("rename-fromnopath", dos_rename("\\NODIR\\X.DAT", "\\P\\X.DAT").error);
    outcome("rename-tonopath", dos_rename("\\P\\PATH.DAT", "\\NODIR\\X.DAT").error);
    outcome("rename-exists", dos_rename("\\P\\PATH.DAT", "\\P\\RO.DAT").error);
    outcome("rename-across", dos_rename("\\P\\PATH.DAT", across).error);
    outcome("rename-ro", dos_rename("\\P\\RO.DAT", "\\P\\RO2.DAT").error);
    outcome("rename-back", dos_rename("\\P\\RO2.DAT", "\\P\\RO.DAT").error);
    outcome("rename-move", dos_rename("\\P\\PATH.DAT", "\\P\\TMP\\PATH.DAT").error);
    outcome("rename-moveback", dos_rename("\\P\\TMP\\PATH.DAT", "\\P\\PATH.DAT").error);
    outcome("rename-dir", dos_rename("\\P\\TMP", "\\P\\TMP2").error);
    outcome("rename-dirback", dos_rename("\\P\\TMP2", "\\P\\TMP").error);
    outcome("rename-dirmove", dos_rename("\\P\\TMP", "\\TMP").error);
    find_all("find-3q", "\\P\\DOWN\\???.ZIP", 0);
    find_all("find-vorni", "\\P\\DOWN\\VORNI*.*", 0);
    find_all("find-star", "\\P\\DOWN\\*", 0);
    find_all("find-all", "\\P\\DOWN\\*.*", 0);
    find_all("find-afterstar", "\\P\\DOWN\\*IVRS.TMP", 0);
    find_all("find-attr0", "\\P\\*.*", 0);
    find_all("find-attr16", "\\P\\*.*", 0x16);
    find_all("find-trailing", "\\P\\", 0x16);
    find_all("find-dot", "\\P\\TMP\\.", 0x10);
    find_all("find-none", "\\P\\DOWN\\*.ARJ", 0);
    find_all("find-exact-none", "\\P\\DOWN\\NONE.ZIP", 0);
    find_all("find-nopath", "\\NODIR\\*.*", 0);
    find_all("find-nodrive", missing_pattern, 0);
    find_all("find-dir", "\\P\\TMP", 0);
    find_all("find-dir16", "\\P\\TMP", 0x10);
    // What a search for normal files finds of a name: a file, a directory,
    // a device (with a directory and an extension, or bare).
    find_first_entry("first-file", "\\P\\RO.DAT", 0);
    find_first_entry("first-dir", "\\P\\TMP", 0);
    find_first_entry("first-device", "\\P\\TMP\\PRN.TXT", 0);
    find_first_entry("first-device-bare", "NUL", 0);

    // Handle exhaustion: which error comes first.
    int opened = 0;
    while (dos_open("\\P\\PATH.DAT", read_only).ok() && opened < 30) ++opened;
    print("handles ");
    print_number(uint32_t(opened));
    print("\r\n");
    outcome("full-open-existing", dos_open("\\P\\PATH.DAT", read_only).error);
    outcome("full-open-missing", dos_open("\\P\\NONE.DAT", read_only).error);
    outcome("full-open-nopath", dos_open("\\NODIR\\X.DAT", read_only).error);
    outcome("full-create", dos_create("\\P\\NEW.DAT", 0).error);
    close_all();
    DosResult<FileHandle> fresh = dos_open("\\P\\PATH.DAT", read_only);
    print("lowest ");
    print_number(fresh.value);
    print("\r\n");
    close_all();
    outcome("close-closed", dos_close(7).error);

    // Writing: a cut, a stretch, access.
    DosResult<FileHandle> file = dos_create("\\P\\W.DAT", 0);
    (void)dos_write(file.value, "0123456789", 10);
    (void)dos_seek(file.value, SeekOrigin::start, 4);
    (void)dos_write(file.value, "", 0);
    print("after-cut ");
    print_number(dos_seek(file.value, SeekOrigin::end, 0).value);
    print("\r\n");
    (void)dos_seek(file.value, SeekOrigin::start, 8);
    (void)dos_write(file.value, "", 0);
    print("after-stretch ");
    print_number(dos_seek(file.value, SeekOrigin::end, 0).value);
    print("\r\n");
    print("info-file ");
    print_hex(without_drive(dos_device_info(file.value).value));
    print("\r\n");
    (void)dos_close(file.value);
    DosResult<FileHandle> reading = dos_open("\\P\\W.DAT", read_only);
    outcome("write-readonly-handle", dos_write(reading.value, "x", 1).error);
    print("info-file-clean ");
    print_hex(without_drive(dos_device_info(reading.value).value));
    print("\r\n");
    close_all();
    DosResult<FileHandle> writing = dos_open("\\P\\W.DAT", write_only);
    char buffer[4];
    outcome("read-writeonly-handle", dos_read(writing.value, buffer, 4).error);
    close_all();
    FindData written{};
    (void)dos_find_first("\\P\\W.DAT", attribute_hidden | attribute_system, written);
    print("created-entry ");
    print_hex(written.attribute);
    print(" ");
    print_number(written.size);
    print("\r\n");
    outcome("delete-w", dos_delete("\\P\\W.DAT").error);
    outcome("read-badhandle", dos_read(99, buffer, 4).error);
    print("info-stdin ");
    print_hex(dos_device_info(0).value);
    print("\r\ninfo-stdout ");
    print_hex(without_drive(dos_device_info(1).value));
    print("\r\n");
    DosResult<FileHandle> ends = dos_open("\\P\\PATH.DAT", read_only);
    char bytes[16];
    print("read-to-end ");
    print_number(dos_read(ends.value, bytes, 16).value);
    print(" ");
    print_number(dos_read(ends.value, bytes, 16).value);
    print("\r\n");
    DosResult<uint32_t> before_start = dos_seek(ends.value, SeekOrigin::start, -1);
    print("seek-before-start ");
    print_number(uint16_t(before_start.error));
    print(" ");
    print_number(before_start.value);
    print("\r\n");
    close_all();
    char directory[64];
    outcome("curdir-nodrive",
            dos_current_directory(uint8_t(missing_drive[0] - 'A' + 1), directory).error);
    DosStatus here = dos_current_directory(0, directory);
    print("curdir ");
    print_number(uint16_t(here.error));
    print(" '");
    print(directory);
    print("'\r\n");
    // A file created read-only can still be written through its handle.
    DosResult<FileHandle> read_only_file = dos_create("\\P\\TMP\\NEWRO.DAT", attribute_read_only);
    print("create-readonly-write ");
    print_number(dos_write(read_only_file.value, "abc", 3).value);
    print("\r\n");
    close_all();
    outcome("open-created-readonly", dos_open("\\P\\TMP\\NEWRO.DAT", write_only).error);
    // A disk that fills: the write that does not fit stores part of it and
    // reports no error, the next stores nothing, still without an error.
    char full_name[] = "?:\\FULL.DAT";
    full_name[0] = across[0];
    // The second drive's SUB holds one cluster: 32 entries, "." and ".."
    // among them. Filled before the disk is.
    create_numbered("sub-filled", across[0], "SUB\\", 0, 30);
    DosResult<FileHandle> full = dos_create(full_name, 0);
    static char chunk[4096];
    DosResult<uint16_t> stored{};
    for (int n = 0; n < 2000; ++n) {
        stored = dos_write(full.value, chunk, sizeof chunk);
        if (!stored.ok() || stored.value < sizeof chunk) break;
    }
    print("write-filling ");
    print_number(uint16_t(stored.error));
    print(" ");
    print_number(stored.value < sizeof chunk);
    print("\r\n");
    stored = dos_write(full.value, chunk, 1);
    print("write-full ");
    print_number(uint16_t(stored.error));
    print(" ");
    print_number(stored.value);
    print("\r\n");
    (void)dos_close(full.value);
    // A full directory on a full disk: the subdirectory cannot grow, the
    // root (112 entries on this disk) never does.
    char sub_new[] = "?:\\SUB\\NEW.DAT";
    sub_new[0] = across[0];
    char sub_full[] = "?:\\SUB\\FULL.DAT";
    sub_full[0] = across[0];
    outcome("create-full-subdirectory", dos_create(sub_new, 0).error);
    close_all();
    outcome("rename-into-full-subdirectory", dos_rename(full_name, sub_full).error);
    create_numbered("root-filled", across[0], "", 0, 110);
    char root_new[] = "?:\\NEW.DAT";
    root_new[0] = across[0];
    char sub_first[16];
    numbered_name(sub_first, across[0], "SUB\\", 0);
    char root_moved[] = "?:\\MOVED.DAT";
    root_moved[0] = across[0];
    outcome("create-full-root", dos_create(root_new, 0).error);
    close_all();
    outcome("rename-into-full-root", dos_rename(sub_first, root_moved).error);
    delete_numbered(across[0], "", 0, 110);
    outcome("delete-full", dos_delete(full_name).error);
    // With free clusters again the subdirectory takes a second cluster.
    outcome("create-grown-subdirectory", dos_create(sub_new, 0).error);
    close_all();
    char sub_all[] = "?:\\SUB\\*.*";
    sub_all[0] = across[0];
    unsigned in_sub = 0;
    FindData entry{};
    for (DosStatus found = dos_find_first(sub_all, 0, entry); found.ok();
         found = dos_find_next(entry))
        ++in_sub;
    print("sub-grown ");
    print_number(in_sub);
    print("\r\n");
    delete_numbered(across[0], "SUB\\", 0, 30);
    (void)dos_delete(sub_new);
    // Names: a blank, bytes from 80h up (capitals in code pages 437 and 737
    // both, which DOS does not change), a trailing dot.
    outcome("create-blank", dos_create("\\P\\A B.DAT", 0).error);
    close_all();
    outcome("create-greek", dos_create("\\P\\\x80\x8E\x90.DAT", 0).error);
    close_all();
    find_all("find-greek", "\\P\\\x80?\x90.*", 0);
    outcome("delete-greek", dos_delete("\\P\\\x80\x8E\x90.DAT").error);
    outcome("open-wildcard-directory", dos_open("\\?\\PATH.DAT", read_only).error);
    find_all("find-wildcard-directory", "\\P*\\*.*", 0);
    outcome("open-trailing-dot", dos_open("\\P\\DOWN\\README.", read_only).error);
    close_all();
    // Hidden files: created over, renamed, deleted.
    outcome("create-hidden", dos_create("\\P\\HID.DAT", 0).error);
    close_all();
    outcome("rename-hidden", dos_rename("\\P\\HID.DAT", "\\P\\HID2.DAT").error);
    outcome("delete-hidden", dos_delete("\\P\\HID2.DAT").error);
    // Memory: the refused resize.
    DosResult<MemoryAnswer> all = dos_resize(program_segment(), 0xFFFF);
    print("resize-all ");
    print_number(uint16_t(all.error));
    print("\r\n");
    DosResult<MemoryAnswer> again = dos_resize(program_segment(), 0xFFFF);
    print("resize-again-same ");
    print_number(again.value.largest == all.value.largest);
    print("\r\n");
    DosResult<MemoryAnswer> most = dos_allocate(0xFFFF);
    print("allocate-most-small ");
    print_number(most.value.largest < 0x100);
    print("\r\n");
    outcome("free-bad", dos_free(0x1234).error);
    outcome("resize-bad", dos_resize(0x1234, 1).error);
    // The file-name parser on the words of a command tail, each ended by a
    // carriage return.
    const char missing = missing_drive[0];
    parse("parse-empty", "\r", missing);
    parse("parse-drive-name", "@:FOO\r", missing);
    parse("parse-drive-only", "@:\r", missing);
    parse("parse-lower-case", "@:foo.bar\r", missing);
    parse("parse-missing-drive", "#:X.TXT\r", missing);
    parse("parse-missing-drive-only", "#:\r", missing);
    parse("parse-extension", "X.TXT\r", missing);
    parse("parse-trailing-dot", "FOO.\r", missing);
    parse("parse-leading-dot", ".TXT\r", missing);
    parse("parse-two-dots", "A.B.C\r", missing);
    parse("parse-star", "*.*\r", missing);
    parse("parse-question", "?\r", missing);
    parse("parse-blanks-before", "   FOO\r", missing);
    parse("parse-long-name", "ABCDEFGHIJ.TXT\r", missing);
    parse("parse-backslash", "@:\\A\\B\r", missing);
    parse("parse-blank-ends", "FOO BAR\r", missing);
}

} // namespace vorni
