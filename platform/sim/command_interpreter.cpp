#include "platform/sim/command_interpreter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/sim/file_io.h"
#include "platform/sim/machine.h"

namespace vorni::sim {

namespace {
// The words of a command line as the DOS interpreters split them: blanks,
// control bytes, ',', ';' and '=' end a word, and a '/' begins a switch
// that runs to the next one ("C:/SUITE/" is "C:", "/SUITE" and "/").
bool ends_word(char c) {
    return uint8_t(c) <= ' ' || c == ',' || c == ';' || c == '=';
}

std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && ends_word(line[at])) ++at;
        if (at == line.size()) break;
        size_t end = at + 1; // a switch's '/' is its own first character
        while (end < line.size() && !ends_word(line[end]) && line[end] != '/') ++end;
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// Standard output as the interpreter inherited it.
class Output {
  public:
    explicit Output(Machine& machine) : machine_(machine) {}
    void line(std::string_view text) {
        write(text);
        write("\r\n");
    }
    void write(std::string_view text) {
        // The console draws through the BIOS teletype, moving the cursor.
        OpenFile* output = machine_.handles().find(standard_output);
        if (!output) return;
        write_bytes(machine_, *output, reinterpret_cast<const uint8_t*>(text.data()),
                    uint16_t(text.size()));
    }

  private:
    Machine& machine_;
};

// Takes the switches out of `words`. A lone '/' is no switch; one the
// command does not take stops it with MS-DOS's text, as FreeCOM stops
// before doing anything. COPY's /A, /B, /V and /Y change nothing here (the
// copy is byte for byte, never verified, never asks), and DEL takes none:
// its /P would ask about each file.
bool take_switches(std::vector<std::string>& words, std::string_view taken, Output& out) {
    std::vector<std::string> arguments;
    for (const std::string& word : words) {
        if (word.front() != '/') {
            arguments.push_back(word);
            continue;
        }
        std::string name = upper(word.substr(1));
        if (!name.empty() && (name.front() == '-' || name.front() == '+')) name.erase(0, 1);
        if (!name.empty() && (name.back() == '-' || name.back() == '+')) name.pop_back();
        if (word.size() == 1) continue;
        if (name.size() != 1 || taken.find(name.front()) == std::string_view::npos) {
            out.line("Invalid switch - " + word);
            return false;
        }
    }
    words = std::move(arguments);
    return true;
}

std::string copied(unsigned count) {
    char text[40];
    std::snprintf(text, sizeof text, "%9u file(s) copied", count);
    return text;
}

bool drive_named_is_missing(FileSystem& fs, std::string_view name) {
    return name.size() >= 2 && name[1] == ':' && !fs.has_drive(name[0]);
}

// The files a name or wildcard pattern stands for, in directory order;
// directories, hidden and system files are left out, as DOS's search does.
std::vector<DosEntry*> matching_files(const Resolved& where) {
    std::vector<DosEntry*> files;
    if (!where.parent) return files;
    if (!where.has_wildcards) {
        if (where.entry && !where.entry->is_directory()) files.push_back(where.entry);
        return files;
    }
    for (const std::unique_ptr<DosEntry>& entry : where.parent->entries)
        if (!entry->is_directory() &&
            !(entry->attributes & (attribute_hidden | attribute_system)) &&
            dos_wildcard_match(where.name, entry->name))
            files.push_back(entry.get());
    return files;
}

// The name a command's argument stands for: a directory stands for the
// files in it, as "DIR\*.*" would (FreeCOM's COPY and DEL).
std::string files_named(FileSystem& fs, const std::string& name) {
    const Resolved where = fs.resolve(name);
    if (where.error != DosError::none || !where.entry || !where.entry->is_directory()) return name;
    const char last = name.back();
    return name + (last == '\\' || last == ':' ? "*.*" : "\\*.*");
}

// Whether DEL asks before it deletes, as FreeCOM does: when the name after
// the directory part begins with '*' and has no extension or one beginning
// with '*' ("*.*", "*"), whether or not the directory exists.
bool names_all_files(std::string_view pattern) {
    const size_t cut = pattern.find_last_of("\\:");
    const std::string_view name = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
    if (name.empty() || name.front() != '*') return false;
    const size_t dot = name.find('.');
    return dot == std::string_view::npos || name.substr(dot + 1).starts_with('*');
}

// The next key from standard input, as DOS's console input without echo
// (INT 21h AH=07h, 08h) gives it: the next byte of a redirected file, or the
// character of the oldest key in the BIOS's buffer. A real interpreter would wait for ever
// when none comes; here that ends the test's run.
uint8_t input_key(Machine& machine) {
    OpenFile* input = machine.handles().find(standard_input);
    if (input && !input->device) {
        uint8_t byte = 0;
        if (read_bytes(*input, &byte, 1) == 1) return byte;
    } else if (input && input->device == Device::console) {
        if (std::optional<uint16_t> word = machine.key_buffer().take()) return uint8_t(*word);
    }
    throw std::runtime_error("the command interpreter waits for a key to answer whether to "
                             "delete all files in a directory, and no key is left");
}

// The question before DEL deletes all files of a directory, in MS-DOS's
// words, answered as FreeCOM takes the answer: one key, Y for yes; N,
// Enter, Ctrl+J and Ctrl+C for no; any other key passed over. The answer
// is echoed and the line ended.
bool confirmed(Machine& machine, Output& out) {
    out.write("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    for (;;) {
        const uint8_t key = input_key(machine);
        const char answer = char(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
        if (answer == 'Y' || answer == 'N') {
            out.line(std::string(1, char(key)));
            return answer == 'Y';
        }
        if (key == '\r' || key == '\n' || key == 0x03) {
            out.line("");
            return false;
        }
    }
}

// The source's directory part as typed, for the names a wildcard copy lists.
std::string typed_directory(std::string_view typed) {
    const size_t cut = typed.find_last_of("\\:");
    return cut == std::string_view::npos ? std::string()
                                         : upper(std::string(typed.substr(0, cut + 1)));
}

void copy_files(Machine& machine, Output& out, const std::vector<std::string>& arguments) {
    FileSystem& fs = machine.fs();
    if (arguments.empty()) {
        out.line("Required parameter missing");
        return;
    }
    const std::string target_name = arguments.size() > 1 ? arguments[1] : std::string(".");
    if (drive_named_is_missing(fs, arguments[0]) || drive_named_is_missing(fs, target_name)) {
        out.line("Invalid drive specification");
        return;
    }
    const std::string source_name = files_named(fs, arguments[0]);
    Resolved source = fs.resolve(source_name);
    std::vector<DosEntry*> files =
        source.error == DosError::none ? matching_files(source) : std::vector<DosEntry*>{};
    if (files.empty()) {
        out.line("File not found - " + source_name);
        out.line(copied(0));
        return;
    }
    Resolved target = fs.resolve(target_name);
    const bool into_directory =
        target.error == DosError::none && target.entry && target.entry->is_directory();
    if (target.error != DosError::none || (!into_directory && !target.parent)) {
        out.line("Invalid directory");
        out.line(copied(0));
        return;
    }
    const std::string source_directory =
        source.full_name.substr(0, source.full_name.rfind('\\') + 1);
    unsigned count = 0;
    for (DosEntry* file : files) {
        const std::string source_full = source_directory + file->name;
        const std::string target_full =
            into_directory
                ? (target.full_name.back() == '\\' ? target.full_name : target.full_name + "\\") +
                      file->name
                : target.full_name;
        if (source.has_wildcards) out.line(typed_directory(source_name) + file->name);
        if (target_full == source_full) {
            out.line("File cannot be copied onto itself");
            break;
        }
        Resolved existing = fs.resolve(target_full);
        if (existing.entry && (existing.entry->is_directory() ||
                               (existing.entry->attributes & attribute_read_only))) {
            out.line("Access denied");
            continue;
        }
        const uint64_t old_space =
            fs.allocated_bytes(target.drive, existing.entry ? existing.entry->bytes->size() : 0);
        const uint64_t free = fs.free_bytes(target.drive);
        const std::string bytes = *file->bytes;
        const uint64_t new_space = fs.allocated_bytes(target.drive, bytes.size());
        if (new_space > old_space + free) {
            out.line("Insufficient disk space");
            break;
        }
        fs.write_file(target_full, bytes);
        fs.set_free_bytes(target.drive, free + old_space - new_space);
        if (Resolved made = fs.resolve(target_full); made.entry) {
            made.entry->time = file->time;
            made.entry->date = file->date;
        }
        ++count;
    }
    out.line(copied(count));
}

void delete_files(Machine& machine, Output& out, const std::vector<std::string>& arguments) {
    FileSystem& fs = machine.fs();
    if (arguments.empty()) {
        out.line("Required parameter missing");
        return;
    }
    if (drive_named_is_missing(fs, arguments[0])) {
        out.line("Invalid drive specification");
        return;
    }
    const std::string pattern = files_named(fs, arguments[0]);
    if (names_all_files(pattern) && !confirmed(machine, out)) return;
    Resolved where = fs.resolve(pattern);
    if (where.error != DosError::none) {
        out.line("Path not found");
        return;
    }
    std::vector<DosEntry*> files = matching_files(where);
    if (files.empty()) {
        out.line("File not found");
        return;
    }
    const std::string directory = where.full_name.substr(0, where.full_name.rfind('\\') + 1);
    for (DosEntry* file : files) {
        if (file->attributes & attribute_read_only) {
            out.line("Access denied");
            continue;
        }
        const uint64_t space = fs.allocated_bytes(where.drive, file->bytes->size());
        fs.remove(directory + file->name);
        fs.set_free_bytes(where.drive, fs.free_bytes(where.drive) + space);
    }
}
} // namespace

uint8_t run_command_interpreter(Machine& machine, const ProgramStart& start) {
    std::string_view tail = start.tail;
    while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
    if (tail.size() < 2 || tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c')) return 0;
    std::vector<std::string> words = words_of(tail.substr(2));
    if (words.empty()) return 0;
    Output out(machine);
    const std::string command = upper(words.front());
    words.erase(words.begin());
    if (command == "COPY") {
        if (take_switches(words, "ABVY", out)) copy_files(machine, out, words);
    } else if (command == "DEL" || command == "ERASE") {
        if (take_switches(words, "", out)) delete_files(machine, out, words);
    } else {
        out.line("Bad command or file name");
    }
    return 0;
}

} // namespace vorni::sim
