#include "params/full_file_name.h"

#include "core/bytes.h"
#include "core/failure_stop.h"
#include "platform/files.h"

namespace vorni {

namespace {
constexpr uint16_t root_chars = 3; // "C:\"
constexpr uint8_t name_part_chars = 8;
constexpr uint8_t extension_chars = 3;

bool is_separator(uint8_t byte) {
    return byte == '\\' || byte == '/';
}

bool is_wildcard(uint8_t byte) {
    return byte == '*' || byte == '?';
}

bool is_bad_name_byte(uint8_t byte) {
    if (byte < 0x20) return true;
    for (const char* bad = "\"+,:;<=>[]|"; *bad; ++bad)
        if (byte == static_cast<uint8_t>(*bad)) return true;
    return false;
}

uint8_t capital(uint8_t byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}

// The length of name[begin, end) when it is all dots, else 0.
uint16_t dots_only(Text name, uint16_t begin, uint16_t end) {
    for (uint16_t i = begin; i < end; ++i)
        if (name[i] != '.') return 0;
    return static_cast<uint16_t>(end - begin);
}

// Drops the last directory of `out`, which ends in a backslash.
void remove_last_directory(TextBuilder& out) {
    if (out.size() <= root_chars) failure_stop(Message::bad_file_name);
    uint16_t cut = static_cast<uint16_t>(out.size() - 1);
    while (out.at(static_cast<uint16_t>(cut - 1)) != '\\') --cut;
    out.truncate(cut);
}

// Appends one component name[begin, end) in its 8.3 form.
void append_component(TextBuilder& out, Text name, uint16_t begin, uint16_t end, bool last,
                      bool wildcards_allowed) {
    uint8_t name_part = 0;
    uint8_t extension = 0;
    bool dotted = false;
    for (uint16_t i = begin; i < end; ++i) {
        uint8_t byte = name[i];
        if (is_bad_name_byte(byte)) failure_stop(Message::bad_file_name);
        if (last && !wildcards_allowed && is_wildcard(byte)) failure_stop(Message::bad_file_name);
        if (byte == '.') {
            if (dotted) failure_stop(Message::bad_file_name);
            dotted = true;
            out.append(byte);
            continue;
        }
        if (!dotted) {
            if (name_part < name_part_chars) {
                out.append(capital(byte));
                ++name_part;
                continue;
            }
            dotted = true;
            out.append('.');
        }
        if (extension < extension_chars) {
            out.append(capital(byte));
            ++extension;
        }
    }
}

uint8_t drive_letter_of(Text name, uint16_t& at) {
    if (name.size() < 2 || name[1] != ':') return static_cast<uint8_t>('A' + dos_current_drive());
    at = 2;
    uint8_t letter = capital(name[0]);
    if (letter < 'A' || letter > 'Z' || !dos_drive_exists(static_cast<uint8_t>(letter - 'A' + 1)))
        failure_stop(Message::device_unavailable);
    return letter;
}
} // namespace

Text full_file_name(Text name, bool wildcards_allowed) {
    uint16_t at = 0;
    uint8_t letter = drive_letter_of(name, at);
    char directory[64];
    directory[0] = 0;
    bool from_root = at < name.size() && is_separator(name[at]);
    if (from_root) {
        ++at;
    } else if (!dos_current_directory(static_cast<uint8_t>(letter - 'A' + 1), directory).ok()) {
        failure_stop(Message::device_unavailable);
    }

    TextBuilder out(Message::bad_file_name);
    out.append(letter);
    out.append(":\\");
    if (directory[0] != 0) {
        out.append(directory);
        out.append('\\');
    }
    while (at < name.size()) {
        uint16_t end = at;
        while (end < name.size() && !is_separator(name[end])) ++end;
        bool last = end == name.size();
        const uint16_t dots = dots_only(name, at, end);
        if (dots == 2) {
            remove_last_directory(out);
        } else if (dots != 1) {
            append_component(out, name, at, end, last, wildcards_allowed);
            if (!last) out.append('\\');
        }
        at = last ? end : static_cast<uint16_t>(end + 1);
    }
    if (out.size() > max_full_name_chars) failure_stop(Message::bad_file_name);
    return out.finish();
}

void set_dos_name(DosName& name, Text full_name) {
    uint16_t n = full_name.size() < max_full_name_chars ? full_name.size() : max_full_name_chars;
    copy_bytes(name.bytes, full_name.data(), n);
    name.bytes[n] = 0;
}

} // namespace vorni
