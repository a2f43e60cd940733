// vorni-sim's command line alone: any words (the input split at newlines;
// "@NAME" stands for the key script NAME made beside the fuzzer), read by
// parse_command_line. Whether the line is refused, and for a line that is
// taken every setting, must be what a plain second reading of vorni-sim's
// --help gives:
//
// - each word is one of the options below; an option with a value takes
//   the next word, whatever it is; a value that does not have its option's
//   form refuses the line, and so does a missing value;
// - the last of a repeated option counts, except for those that may
//   repeat (--drive, each letter once; --env; --key; --keys; --fail);
// - --free, --cluster and --write-protected set the disk of their drive,
//   the disks listed in the order their drives first come;
// - unless --help or --place is given, --cwd is required, and its drive
//   and the drive of each disk setting must be one of the --drive letters.
//
// Where --help leaves a bound to the implementation (numbers of more digits
// than a count of calls, ticks or paragraphs needs, a version number of
// three digits) the input is skipped: either answer is right.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "platform/sim/faults.h"
#include "platform/sim/hardware/keyboard_controller.h"
#include "tools/vorni_sim/options.h"

using namespace vorni;
using tool::KeySetting;

namespace {

namespace fs = std::filesystem;

// The key scripts: lines of WHEN:KEY, one with a line that is none.
struct Script {
    const char* name;
    const char* bytes;
};
constexpr Script scripts[] = {{"keys.txt", "3:ctrl+break\nt5:pause\nc1:a\n"},
                              {"bad.txt", "3:ctrl+break\nnever:a\n"}};

// libFuzzer ends without the process's exit handlers: each start removes
// what earlier ones left, as the directory names their process.
const fs::path& script_dir() {
    static const fs::path dir = [] {
        const std::string prefix = "vorni-fuzz-options-";
        std::error_code error;
        for (const fs::directory_entry& left :
             fs::directory_iterator(fs::temp_directory_path(), error)) {
            const std::string name = left.path().filename();
            if (name.starts_with(prefix) && ::kill(std::atoi(name.c_str() + prefix.size()), 0) != 0)
                fs::remove_all(left.path(), error);
        }
        const fs::path made = fs::temp_directory_path() / (prefix + std::to_string(::getpid()));
        fs::create_directories(made);
        for (const Script& script : scripts) {
            std::FILE* file = std::fopen((made / script.name).c_str(), "wb");
            FUZZ_REQUIRE(file && std::fputs(script.bytes, file) >= 0 && std::fclose(file) == 0);
        }
        return made;
    }();
    return dir;
}

// What the reading says of a line: taken, refused, or either.
enum class Verdict { taken, refused, either };

// Whether the host has a directory there (following links), asked once
// for each of the few names the inputs use.
bool is_directory(std::string_view name) {
    static std::unordered_map<std::string, bool> known;
    if (known.size() > 4096) known.clear();
    const auto [at, added] = known.try_emplace(std::string(name), false);
    std::error_code error;
    if (added) at->second = fs::is_directory(fs::path(name), error);
    return at->second;
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char capital(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool all_of(std::string_view text, bool (*is)(char)) {
    for (char c : text)
        if (!is(c)) return false;
    return !text.empty();
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

uint64_t decimal(std::string_view digits) {
    uint64_t n = 0;
    for (char c : digits) n = n * 10 + unsigned(c - '0');
    return n;
}

unsigned hex(std::string_view digits) {
    unsigned n = 0;
    for (char c : digits) n = n * 16 + unsigned(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    return n;
}

// A count from `least`: decimal digits; nine of them count a billion calls,
// ticks or commands, more are left to the implementation.
Verdict count(std::string_view digits, uint64_t least, uint64_t& n) {
    if (!all_of(digits, is_digit)) return Verdict::refused;
    if (digits.size() > 9) return Verdict::either;
    n = decimal(digits);
    return n >= least ? Verdict::taken : Verdict::refused;
}

// The service of --fail: its INT 21h function in hex, "h" or not, or its name.
std::optional<uint8_t> service(std::string_view text) {
    std::string_view digits = text;
    if (digits.ends_with('h') || digits.ends_with('H')) digits.remove_suffix(1);
    const bool by_number = digits.size() <= 2 && all_of(digits, is_hex);
    for (unsigned function = 0; function < 256; ++function) {
        const std::string_view name = sim::service_name(sim::ServiceId(function));
        if (name.starts_with("??")) continue;
        if ((by_number && hex(digits) == function) || name.substr(name.find(' ') + 1) == text)
            return uint8_t(function);
    }
    return std::nullopt;
}

Verdict key(std::string_view value, tool::SimSettings& settings) {
    const size_t colon = value.find(':');
    if (colon == value.npos) return Verdict::refused;
    const std::string_view when = value.substr(0, colon);
    KeySetting key;
    key.name = std::string(value.substr(colon + 1));
    key.text = std::string(value);
    if (!sim::keys::named(key.name)) return Verdict::refused;
    Verdict verdict = Verdict::taken;
    if (when == "paused") {
        key.when = KeySetting::When::while_paused;
    } else if (when.starts_with('t')) {
        key.when = KeySetting::When::after_ticks;
        verdict = count(when.substr(1), 0, key.at);
    } else if (when.starts_with('c')) {
        key.when = KeySetting::When::during_command;
        verdict = count(when.substr(1), 1, key.at);
    } else {
        key.when = KeySetting::When::before_check;
        verdict = count(when, 1, key.at);
    }
    if (verdict == Verdict::taken) settings.keys.push_back(key);
    return verdict;
}

Verdict fail(std::string_view value, tool::SimSettings& settings) {
    const size_t first = value.find(':');
    const size_t second = first == value.npos ? value.npos : value.find(':', first + 1);
    if (second == value.npos) return Verdict::refused;
    tool::FailSetting fail;
    fail.text = std::string(value);
    const std::optional<uint8_t> function = service(value.substr(0, first));
    if (!function) return Verdict::refused;
    fail.function = *function;
    uint64_t nth = 0;
    if (Verdict v = count(value.substr(first + 1, second - first - 1), 1, nth); v != Verdict::taken)
        return v;
    fail.nth = unsigned(nth);
    const std::string_view error = value.substr(second + 1);
    if (error.starts_with("int24:")) {
        const std::string_view code = error.substr(6);
        if (code.size() > 2 || !all_of(code, is_hex)) return Verdict::refused;
        fail.critical = uint8_t(hex(code));
    } else {
        // DOS error codes are a byte: three digits; more are the implementation's.
        if (!all_of(error, is_digit)) return Verdict::refused;
        if (error.size() > 3) return Verdict::either;
        const uint64_t code = decimal(error);
        if (code == 0 || code > 255) return Verdict::refused;
        fail.error = uint16_t(code);
    }
    settings.failures.push_back(fail);
    return Verdict::taken;
}

Verdict clock(std::string_view v, tool::SimSettings& settings) {
    const auto part = [&](size_t at, unsigned limit) -> std::optional<uint8_t> {
        const std::string_view digits = v.substr(at, 2);
        if (!all_of(digits, is_digit) || decimal(digits) >= limit) return std::nullopt;
        return uint8_t(decimal(digits));
    };
    if (v.size() != 11 || v[2] != ':' || v[5] != ':' || v[8] != '.') return Verdict::refused;
    const auto h = part(0, 24), m = part(3, 60), s = part(6, 60), c = part(9, 100);
    if (!h || !m || !s || !c) return Verdict::refused;
    settings.clock = tool::ClockSetting{*h, *m, *s, *c};
    return Verdict::taken;
}

Verdict script(std::string_view value, tool::SimSettings& settings) {
    for (const Script& known : scripts) {
        if (value != (script_dir() / known.name).string()) continue;
        std::string_view lines = known.bytes;
        for (size_t end; (end = lines.find('\n')) != lines.npos; lines.remove_prefix(end + 1))
            if (key(lines.substr(0, end), settings) != Verdict::taken) return Verdict::refused;
        return Verdict::taken;
    }
    // Another file: refused when there is none; what one of the host's own
    // files holds is not known here.
    struct stat st {};
    return ::stat(std::string(value).c_str(), &st) != 0 ? Verdict::refused : Verdict::either;
}

// The setting of drive `letter`'s disk, listed when first named.
tool::DiskSetting& disk(tool::SimSettings& s, char letter) {
    for (tool::DiskSetting& known : s.disks)
        if (known.letter == letter) return known;
    tool::DiskSetting& added = s.disks.emplace_back();
    added.letter = letter;
    return added;
}

// "X=BYTES": a drive letter and decimal digits, at most `limit`; `digits`
// of them name every number up to it, more are the implementation's.
Verdict drive_bytes(std::string_view v, size_t digits, uint64_t limit, char& letter, uint64_t& n) {
    if (v.size() < 3 || !is_letter(v[0]) || v[1] != '=' || !all_of(v.substr(2), is_digit))
        return Verdict::refused;
    if (v.size() - 2 > digits) return Verdict::either;
    letter = capital(v[0]);
    n = decimal(v.substr(2));
    return n <= limit ? Verdict::taken : Verdict::refused;
}

// One option and its value; `value` is empty for one that takes none.
Verdict option(std::string_view name, std::string_view v, tool::SimSettings& s) {
    if (name == "--drive") {
        if (v.size() < 3 || !is_letter(v[0]) || v[1] != '=' || !is_directory(v.substr(2)))
            return Verdict::refused;
        for (const tool::DriveMount& mount : s.drives)
            if (mount.letter == capital(v[0])) return Verdict::refused;
        s.drives.push_back({capital(v[0]), fs::path(v.substr(2))});
    } else if (name == "--free") {
        char letter = 0;
        uint64_t n = 0;
        const Verdict verdict = drive_bytes(v, 10, 4294967295, letter, n);
        if (verdict == Verdict::taken) disk(s, letter).free_bytes = n;
        return verdict;
    } else if (name == "--cluster") {
        char letter = 0;
        uint64_t n = 0;
        const Verdict verdict = drive_bytes(v, 5, 32768, letter, n);
        if (verdict != Verdict::taken) return verdict;
        bool power_of_two = false;
        for (uint64_t size = 512; size <= 32768; size *= 2) power_of_two |= n == size;
        if (!power_of_two) return Verdict::refused;
        disk(s, letter).cluster_bytes = uint32_t(n);
    } else if (name == "--write-protected") {
        if (v.size() != 1 || !is_letter(v[0])) return Verdict::refused;
        disk(s, capital(v[0])).write_protected = true;
    } else if (name == "--cwd") {
        if (v.size() < 3 || !is_letter(v[0]) || v[1] != ':' || v[2] != '\\')
            return Verdict::refused;
        s.cwd_drive = capital(v[0]);
        s.cwd_directory.clear();
        for (char c : v.substr(2)) s.cwd_directory.push_back(capital(c)); // as DOS keeps it
    } else if (name == "--stdout-file") {
        if (v.empty()) return Verdict::refused;
        s.stdout_file = std::string(v);
    } else if (name == "--dos") {
        const size_t dot = v.find('.');
        const std::string_view major = v.substr(0, dot),
                               minor = dot == v.npos ? "" : v.substr(dot + 1);
        if (!all_of(major, is_digit) || !all_of(minor, is_digit)) return Verdict::refused;
        if (major.size() > 2 || minor.size() > 2) return Verdict::either;
        // "3.3" is 3.30, as DOS writes its version.
        s.dos_version = tool::DosVersionSetting{
            uint8_t(decimal(major)), uint8_t(decimal(minor) * (minor.size() == 1 ? 10 : 1))};
    } else if (name == "--env") {
        if (v.empty() || v[0] == '=' || v.find('=') == v.npos) return Verdict::refused;
        s.environment.emplace_back(v);
    } else if (name == "--tail") {
        if (v.size() > 127) return Verdict::refused; // what a command tail holds
        s.command_tail = std::string(v);
    } else if (name == "--frames" || name == "--printout" || name == "--trace") {
        if (v.empty()) return Verdict::refused;
        std::optional<fs::path>& path = name == "--frames"  ? s.frames_dir
                                        : name == "--trace" ? s.trace_file
                                                            : s.printout;
        path = fs::path(v);
    } else if (name == "--display") {
        if (v != "vga" && v != "novga" && v != "ega" && v != "no-mode-12h") return Verdict::refused;
        s.display = v == "novga" ? "ega" : std::string(v);
    } else if (name == "--font") {
        if (v != "cp737" && v != "cp437") return Verdict::refused;
        s.font = std::string(v);
    } else if (name == "--key") {
        return key(v, s);
    } else if (name == "--keys") {
        return script(v, s);
    } else if (name == "--printer") {
        if (v == "paper") v = "out-of-paper";
        if (v != "ready" && v != "not-ready" && v != "out-of-paper" && v != "fault" &&
            v != "absent")
            return Verdict::refused;
        s.printer = std::string(v);
    } else if (name == "--fail") {
        return fail(v, s);
    } else if (name == "--power-cut") {
        uint64_t n = 0;
        const Verdict verdict = count(v, 1, n);
        if (verdict == Verdict::taken) s.power_cut_after = n;
        return verdict;
    } else if (name == "--clock") {
        return clock(v, s);
    } else if (name == "--memory") {
        // Up to all that is left of the 640 KB: five digits; more are the
        // implementation's.
        if (!all_of(v, is_digit)) return Verdict::refused;
        if (v.size() > 5) return Verdict::either;
        const uint64_t n = decimal(v);
        if (n == 0 || n > tool::most_program_paragraphs) return Verdict::refused;
        s.program_paragraphs = uint16_t(n);
    } else if (name == "--place") {
        if (v.size() != 9 || v[4] != ':' || !all_of(v.substr(0, 4), is_hex) ||
            !all_of(v.substr(5), is_hex))
            return Verdict::refused;
        s.place = tool::PlaceSetting{uint16_t(hex(v.substr(0, 4))), uint16_t(hex(v.substr(5)))};
    } else if (name == "--write-back") {
        s.write_back = true;
    } else if (name == "--help") {
        s.help = true;
    }
    return Verdict::taken;
}

bool takes_value(std::string_view name) {
    return name != "--write-back" && name != "--help";
}

bool is_option(std::string_view word) {
    for (std::string_view name :
         {"--drive", "--free",   "--cluster", "--write-protected", "--cwd",        "--stdout-file",
          "--dos",   "--env",    "--tail",    "--frames",          "--display",    "--font",
          "--key",   "--keys",   "--printer", "--printout",        "--fail",       "--power-cut",
          "--clock", "--memory", "--trace",   "--place",           "--write-back", "--help"})
        if (word == name) return true;
    return false;
}

// The verdict on the line; `s` gets the settings of a line taken.
Verdict read(const std::vector<std::string>& words, tool::SimSettings& s) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& name = words[i];
        if (!is_option(name) || (takes_value(name) && i + 1 == words.size()))
            return Verdict::refused;
        const std::string_view value = takes_value(name) ? std::string_view(words[++i]) : "";
        if (const Verdict verdict = option(name, value, s); verdict != Verdict::taken)
            return verdict;
    }
    if (s.help || s.place) return Verdict::taken;
    const auto mounted = [&](char letter) {
        for (const tool::DriveMount& mount : s.drives)
            if (mount.letter == letter) return true;
        return false;
    };
    for (const tool::DiskSetting& disk : s.disks)
        if (!mounted(disk.letter)) return Verdict::refused;
    return s.cwd_drive != 0 && mounted(s.cwd_drive) ? Verdict::taken : Verdict::refused;
}

bool same_keys(const std::vector<KeySetting>& a, const std::vector<KeySetting>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].when != b[i].when || a[i].at != b[i].at || a[i].name != b[i].name) return false;
    return true;
}

bool same_disks(const std::vector<tool::DiskSetting>& a, const std::vector<tool::DiskSetting>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].letter != b[i].letter || a[i].free_bytes != b[i].free_bytes ||
            a[i].cluster_bytes != b[i].cluster_bytes ||
            a[i].write_protected != b[i].write_protected)
            return false;
    return true;
}

bool same_failures(const std::vector<tool::FailSetting>& a,
                   const std::vector<tool::FailSetting>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].function != b[i].function || a[i].nth != b[i].nth || a[i].error != b[i].error ||
            a[i].critical != b[i].critical)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    for (size_t at = 0; size > 0 && at <= size;) {
        const size_t end = std::min(input.find('\n', at), size);
        words.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    for (std::string& word : words)
        if (word.starts_with('@')) word = (script_dir() / word.substr(1)).string();

    tool::SimSettings want;
    const Verdict verdict = read(words, want);
    if (verdict == Verdict::either) return 0;
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const tool::ParsedCommandLine parsed = tool::parse_command_line(arguments);
    FUZZ_REQUIRE(parsed.error.empty() == (verdict == Verdict::taken));
    if (!parsed.error.empty()) return 0;

    const tool::SimSettings& got = parsed.settings;
    FUZZ_REQUIRE(got.drives.size() == want.drives.size());
    for (size_t i = 0; i < got.drives.size(); ++i)
        FUZZ_REQUIRE(got.drives[i].letter == want.drives[i].letter &&
                     got.drives[i].host_dir == want.drives[i].host_dir);
    FUZZ_REQUIRE(same_disks(got.disks, want.disks));
    FUZZ_REQUIRE(got.cwd_drive == want.cwd_drive && got.cwd_directory == want.cwd_directory);
    FUZZ_REQUIRE(got.stdout_file == want.stdout_file);
    FUZZ_REQUIRE(got.dos_version.has_value() == want.dos_version.has_value());
    if (got.dos_version)
        FUZZ_REQUIRE(got.dos_version->major == want.dos_version->major &&
                     got.dos_version->minor == want.dos_version->minor);
    FUZZ_REQUIRE(got.environment == want.environment);
    FUZZ_REQUIRE(got.command_tail == want.command_tail);
    FUZZ_REQUIRE(got.frames_dir == want.frames_dir && got.printout == want.printout &&
                 got.trace_file == want.trace_file);
    FUZZ_REQUIRE(got.display == want.display && got.font == want.font &&
                 got.printer == want.printer);
    FUZZ_REQUIRE(same_keys(got.keys, want.keys));
    FUZZ_REQUIRE(same_failures(got.failures, want.failures));
    FUZZ_REQUIRE(got.power_cut_after == want.power_cut_after);
    FUZZ_REQUIRE(got.clock.has_value() == want.clock.has_value());
    if (got.clock)
        FUZZ_REQUIRE(got.clock->hours == want.clock->hours &&
                     got.clock->minutes == want.clock->minutes &&
                     got.clock->seconds == want.clock->seconds &&
                     got.clock->hundredths == want.clock->hundredths);
    FUZZ_REQUIRE(got.program_paragraphs == want.program_paragraphs);
    FUZZ_REQUIRE(got.place.has_value() == want.place.has_value());
    if (got.place)
        FUZZ_REQUIRE(got.place->file_id == want.place->file_id &&
                     got.place->line == want.place->line);
    FUZZ_REQUIRE(got.write_back == want.write_back && got.help == want.help);
    return 0;
}
