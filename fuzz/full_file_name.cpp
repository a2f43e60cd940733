// full_file_name on any name, with wildcards allowed or refused, from either
// of two current drives (the first input byte's two low bits choose).
// The full name, or the failure it ends with, must be the one that a plain
// second application of the naming rules below gives: the name split into
// its components first, each component then put into its 8.3 form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "params/full_file_name.h"

using namespace vorni;

namespace {

// The drives known to DOS here and their current directories (as function
// 47h gives them: no leading backslash): a directory two levels down on C,
// the root on D. The first input byte chooses the current drive.
const char* directory_of(char drive) {
    return drive == 'C' ? "SUITE\\_TMP" : "";
}

void lay_out_drives(sim::Machine& machine) {
    machine.fs().make_directory("C:\\SUITE\\_TMP");
    machine.set_current_directory('C', "\\SUITE\\_TMP");
    machine.fs().add_drive('D');
}

struct Naming {
    std::string full;
    std::optional<std::string> failure; // the message, when the name fails
};

Naming failing(const char* message) {
    return {"", message};
}

char capital(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// A byte that no name may hold: a control byte or " + , : ; < = > [ ] |.
bool is_forbidden(char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

// The components of `text` between its separators: "A\B\" has A, B and "".
std::vector<std::string_view> split_components(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t begin = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || is_separator(text[i])) {
            parts.push_back(text.substr(begin, i - begin));
            begin = i + 1;
        }
    return parts;
}

// The 8.3 form of a component, or nothing when it has a second dot: a name
// part of more than eight characters gets a dot after its eighth (which
// counts as its dot), an extension keeps its first three characters.
std::optional<std::string> eight_three(std::string_view component) {
    std::string upper;
    for (char c : component) upper += capital(c);
    size_t dot = upper.find('.');
    if (dot == std::string::npos && upper.size() > 8) {
        upper.insert(8, ".");
        dot = 8;
    }
    if (dot == std::string::npos) return upper;
    if (dot > 8) return std::nullopt; // the inserted dot and the name's own
    const std::string extension = upper.substr(dot + 1);
    if (extension.find('.') != std::string::npos) return std::nullopt;
    return upper.substr(0, dot + 1) + extension.substr(0, 3);
}

Naming name_by_the_rules(std::string_view name, bool wildcards_allowed, char current_drive) {
    // The drive: named before a colon, or the current one.
    char drive = current_drive;
    if (name.size() >= 2 && name[1] == ':') {
        drive = capital(name[0]);
        if (drive != 'C' && drive != 'D') return failing("Device unavailable");
        name.remove_prefix(2);
    }
    // The directories that the result starts with: none from the root,
    // else those of the drive's current directory.
    std::vector<std::string> directories;
    if (!name.empty() && is_separator(name[0])) {
        name.remove_prefix(1);
    } else if (*directory_of(drive)) {
        for (std::string_view directory : split_components(directory_of(drive)))
            directories.emplace_back(directory);
    }
    // Each component: checked byte by byte, then "." dropped, ".." taking
    // the directory before it, any other in its 8.3 form. Only the last
    // component is a file name; the others are directories, each written
    // with its backslash, and a last "." or ".." leaves the name ending in one.
    const std::vector<std::string_view> components = split_components(name);
    std::string file;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string_view component = components[i];
        const bool last = i + 1 == components.size();
        for (char c : component) {
            if (is_forbidden(c)) return failing("Bad file name");
            if (last && !wildcards_allowed && (c == '*' || c == '?'))
                return failing("Bad file name");
        }
        if (component == ".") continue;
        if (component == "..") {
            if (directories.empty()) return failing("Bad file name");
            directories.pop_back();
            continue;
        }
        const std::optional<std::string> formed = eight_three(component);
        if (!formed) return failing("Bad file name");
        if (last)
            file = *formed;
        else
            directories.push_back(*formed);
    }
    std::string full = std::string(1, drive) + ":\\";
    for (const std::string& directory : directories) full += directory + "\\";
    full += file;
    if (full.size() > 129) return failing("Bad file name");
    return {full, std::nullopt};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 300) return 0;
    const bool wildcards_allowed = (data[0] & 1) != 0;
    const char current_drive = data[0] & 2 ? 'D' : 'C';
    const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
    sim::Machine& machine = fuzz::fixture();
    static const bool laid_out = (lay_out_drives(machine), true);
    (void)laid_out;
    machine.set_current_drive(current_drive);

    std::string full;
    const fuzz::Outcome outcome = fuzz::run_piece(machine, [&] {
        full = fuzz::as_string(full_file_name(fuzz::as_text(name), wildcards_allowed));
    });
    const Naming expected = name_by_the_rules(name, wildcards_allowed, current_drive);
    FUZZ_REQUIRE(outcome.stopped == expected.failure.has_value());
    if (outcome.stopped)
        FUZZ_REQUIRE(outcome.message == *expected.failure);
    else
        FUZZ_REQUIRE(full == expected.full);
    return 0;
}
