// full_file_name on any name, with wildcards allowed or refused, from one
// of a few current drives and directories (the first input byte chooses).
// The full name, or the failure it ends with, must be the one that a plain
// second application of the naming rules below gives: the name split into
// its components first, each component then put into its 8.3 form.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "params/full_file_name.h"

using namespace vorni;

namespace {

// Where the name is taken from: the current drive, and the current
// directory of each drive known to DOS (drive C and drive D here).
struct Place {
    char current_drive;
    const char* directory_of_c; // as function 47h gives it: no leading backslash
};

const Place places[] = {{'C', "SUITE"}, {'C', ""}, {'C', "SUITE\\_TMP"}, {'D', "SUITE"}};
constexpr const char* directory_of_d = "X\\Y";

void lay_out_places(sim::Machine& machine) {
    machine.fs().make_directory("C:\\SUITE\\_TMP");
    machine.fs().add_drive('D');
    machine.fs().make_directory("D:\\X\\Y");
    machine.set_current_directory('D', "\\X\\Y");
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
           std::string("\"+,:;<=>[]|").find(c) != std::string::npos;
}

std::vector<std::string> split_components(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (is_separator(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The 8.3 form of a component, or nothing when it has a second dot: a name
// part of more than eight characters gets a dot after its eighth (which
// counts as its dot), an extension keeps its first three characters.
std::optional<std::string> eight_three(const std::string& component) {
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

Naming name_by_the_rules(const std::string& name, bool wildcards_allowed, const Place& place) {
    // The drive: named before a colon, or the current one.
    char drive = place.current_drive;
    std::string rest = name;
    if (name.size() >= 2 && name[1] == ':') {
        drive = capital(name[0]);
        if (drive != 'C' && drive != 'D') return failing("Device unavailable");
        rest = name.substr(2);
    }
    // The directories that the result starts with: none from the root,
    // else those of the drive's current directory.
    std::vector<std::string> directories;
    if (!rest.empty() && is_separator(rest[0])) {
        rest.erase(0, 1);
    } else {
        const std::string current = drive == 'C' ? place.directory_of_c : directory_of_d;
        if (!current.empty()) directories = split_components(current);
    }
    // Each component: checked byte by byte, then "." dropped, ".." taking
    // the directory before it, any other in its 8.3 form. Only the last
    // component is a file name; the others are directories, each written
    // with its backslash, and a last "." or ".." leaves the name ending in one.
    const std::vector<std::string> components = split_components(rest);
    std::string file;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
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
    const Place& place = places[(data[0] >> 1) % std::size(places)];
    const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
    sim::Machine& machine = fuzz::fixture();
    static const bool laid_out = (lay_out_places(machine), true);
    (void)laid_out;
    static const Place* place_set = nullptr;
    if (place_set != &place) {
        machine.set_current_drive(place.current_drive);
        machine.set_current_directory('C', std::string("\\") + place.directory_of_c);
        place_set = &place;
    }

    std::string full;
    const fuzz::Outcome outcome = fuzz::run_piece(machine, [&] {
        full = fuzz::as_string(full_file_name(fuzz::as_text(name), wildcards_allowed));
    });
    const Naming expected = name_by_the_rules(name, wildcards_allowed, place);
    FUZZ_REQUIRE(outcome.stopped == expected.failure.has_value());
    if (outcome.stopped)
        FUZZ_REQUIRE(outcome.message == *expected.failure);
    else
        FUZZ_REQUIRE(full == expected.full);
    return 0;
}
