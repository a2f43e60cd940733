/*
 * Turns the command line into a SimSettings, or into the text of the first error.
 * parse_command_line looks up each argument in the options table and calls the row's function,
 * which checks the value, stores it and returns an empty string, or returns an error text that
 * ends the loop. What depends on several options together waits for check_whole, after the last
 * argument. usage_text prints its option list from the same table, so parser and help agree on the
 * names. The host is touched in two places only: --drive looks whether its directory exists, and
 * --keys reads its script.
 */
#include "tools/vorni_sim/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <sstream>

#include "platform/sim/faults.h"
#include "platform/sim/hardware/keyboard_controller.h"
#include "platform/sim/hardware/printer.h"

namespace vorni::tool {

namespace {

// The cast matters here and in upper: isalpha and toupper are undefined for a negative char, which
// a byte above 7Fh is where char is signed.
bool is_drive_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// At least three characters are needed, so C= with no directory is refused before a path is made.
// c=./suite gives the letter C and the path ./suite.
std::string apply_drive(SimSettings& settings, std::string_view value) {
    if (value.size() < 3 || !is_drive_letter(value[0]) || value[1] != '=')
        return "--drive takes LETTER=DIR, e.g. C=./suite";
    DriveMount mount{upper(value[0]), std::filesystem::path(value.substr(2))};
    std::error_code error;
    // The overload with an error code does not throw. A path that exists but is no directory
    // leaves the code clear and gets the same text as a missing one; another error, such as a
    // denied access, is told in the system's words.
    if (!std::filesystem::is_directory(mount.host_dir, error))
        return "--drive " + std::string(value) + ": " +
               (error && error != std::errc::no_such_file_or_directory ? error.message()
                                                                       : "no such directory");
    // Letters are compared in capitals, so c=one and C=two clash. The second is an error and does
    // not replace the first.
    for (const DriveMount& other : settings.drives)
        if (other.letter == mount.letter)
            return std::string("drive ") + mount.letter + ": is given twice";
    settings.drives.push_back(mount);
    return {};
}

std::string apply_cwd(SimSettings& settings, std::string_view value) {
    if (value.size() < 3 || !is_drive_letter(value[0]) || value[1] != ':' || value[2] != '\\')
        return "--cwd takes a full DOS directory, e.g. C:\\SUITE";
    settings.cwd_drive = upper(value[0]);
    // DOS keeps the current directory in capitals, whatever CD was given.
    settings.cwd_directory.clear();
    for (char c : value.substr(2)) settings.cwd_directory.push_back(upper(c));
    return {};
}

std::string apply_stdout_file(SimSettings& settings, std::string_view value) {
    if (value.empty()) return "--stdout-file takes a DOS file name";
    settings.stdout_file = std::string(value);
    return {};
}

// Digits only, at most `max_digits` of them.
std::optional<unsigned> read_number(std::string_view digits, size_t max_digits) {
    unsigned number = 0;
    // Leading zeros count as digits too. Callers that allow 9 digits or fewer cannot overflow a
    // 32-bit unsigned; with 10 digits from_chars reports the overflow itself, and the result is
    // nothing, not a wrapped number.
    if (digits.empty() || digits.size() > max_digits) return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops at the first character that is no digit, so 12x would give 12; comparing
    // end with the end of the text refuses it. A sign or a leading blank is refused as well.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// The setting of drive `letter`'s disk, made when first asked for.
DiskSetting& disk_of(SimSettings& settings, char letter) {
    // --free, --cluster and --write-protected of one drive meet in one record, in whatever order
    // they come. The letter must already be in capitals. The reference is good only until the next
    // record is added, so callers store their value at once.
    for (DiskSetting& disk : settings.disks)
        if (disk.letter == letter) return disk;
    DiskSetting& disk = settings.disks.emplace_back();
    disk.letter = letter;
    return disk;
}

// "X=NUMBER": a drive and a decimal number of at most `max_digits` digits.
std::optional<std::pair<char, unsigned>> drive_and_number(std::string_view value,
                                                          size_t max_digits) {
    if (value.size() < 3 || !is_drive_letter(value[0]) || value[1] != '=') return std::nullopt;
    const std::optional<unsigned> number = read_number(value.substr(2), max_digits);
    if (!number) return std::nullopt;
    return std::pair{upper(value[0]), *number};
}

std::string apply_free(SimSettings& settings, std::string_view value) {
    // Ten digits let in 4294967295, the largest 32-bit number; 4294967296 has ten digits too but
    // overflows in read_number and is refused. Zero is a valid value and stands for a full disk.
    const auto free = drive_and_number(value, 10);
    if (!free) return "--free takes X=BYTES, at most 4294967295, e.g. C=0";
    disk_of(settings, free->first).free_bytes = free->second;
    return {};
}

std::string apply_cluster(SimSettings& settings, std::string_view value) {
    const auto cluster = drive_and_number(value, 5);
    // A power of two shares no bit with the number below it: 512 & 511 is 0, but 768 & 767 is 512.
    // Zero passes this test as well and is refused by the lower bound of 512 below.
    const bool power_of_two = cluster && (cluster->second & (cluster->second - 1)) == 0;
    if (!cluster || !power_of_two || cluster->second < 512 || cluster->second > 32768)
        return "--cluster takes X=BYTES, a power of two from 512 to 32768, e.g. C=512";
    disk_of(settings, cluster->first).cluster_bytes = uint32_t(cluster->second);
    return {};
}

std::string apply_write_protected(SimSettings& settings, std::string_view value) {
    if (value.size() != 1 || !is_drive_letter(value[0]))
        return "--write-protected takes a drive letter, e.g. B";
    disk_of(settings, upper(value[0])).write_protected = true;
    return {};
}

// "5.0" is 5.00, "3.3" is 3.30 and "2.09" is 2.09, as DOS writes its version.
std::string apply_dos(SimSettings& settings, std::string_view value) {
    const size_t dot = value.find('.');
    // A version without a dot leaves the minor text empty, which read_number refuses: 5 alone is
    // an error, 5.0 is not.
    const std::string_view minor_text = dot == value.npos ? "" : value.substr(dot + 1);
    const std::optional<unsigned> major = read_number(value.substr(0, dot), 2);
    const std::optional<unsigned> minor = read_number(minor_text, 2);
    if (!major || !minor) return "--dos takes a version such as 5.0 or 2.10";
    // The number of digits decides, not the value: 3.3 has one digit and gives 3 * 10 = 30, 2.09
    // has two and stays 9. Two digits at most keep both parts below 100, so the casts to 8 bits
    // lose nothing.
    settings.dos_version =
        DosVersionSetting{static_cast<uint8_t>(*major),
                          static_cast<uint8_t>(minor_text.size() == 1 ? *minor * 10 : *minor)};
    return {};
}

std::string apply_env(SimSettings& settings, std::string_view value) {
    // An empty value has no '=' and returns before front() is called, which needs at least one
    // character. NAME= with nothing after it passes, as it is the way to remove a string.
    if (value.find('=') == value.npos || value.front() == '=') return "--env takes NAME=VALUE";
    settings.environment.emplace_back(value);
    return {};
}

// DOS keeps 127 characters of a command tail; a program started from the
// prompt gets the blank before its first word too (" /X").
std::string apply_tail(SimSettings& settings, std::string_view value) {
    if (value.size() > 127) return "--tail takes at most 127 characters";
    settings.command_tail = value;
    return {};
}

std::string apply_frames(SimSettings& settings, std::string_view value) {
    if (value.empty()) return "--frames takes a host directory";
    settings.frames_dir = std::filesystem::path(value);
    return {};
}

std::string apply_display(SimSettings& settings, std::string_view value) {
    // The other name is replaced before the check, so the settings hold ega for both.
    if (value == "novga") value = "ega"; // no VGA at all
    if (value != "vga" && value != "no-mode-12h" && value != "ega")
        return "--display takes vga, novga (ega), or no-mode-12h";
    settings.display = std::string(value);
    return {};
}

std::string apply_font(SimSettings& settings, std::string_view value) {
    if (value != "cp737" && value != "cp437") return "--font takes cp737 or cp437";
    settings.font = std::string(value);
    return {};
}

// "40:ctrl+break" before action check 40, "t5:ctrl+prtsc" after 5 ticks,
// "c2:ctrl+break" while the second command runs, "paused:a" while the run
// is paused.
std::string apply_key(SimSettings& settings, std::string_view value) {
    const std::string wrong =
        "--key takes WHEN:KEY with WHEN a check number, tTICKS, cCOMMAND or paused";
    // The first colon parts the two halves; whatever follows it, further colons included, belongs
    // to the key's name.
    const size_t colon = value.find(':');
    if (colon == value.npos) return wrong;
    const std::string_view when = value.substr(0, colon);
    KeySetting key;
    key.text = std::string(value);
    key.name = std::string(value.substr(colon + 1));
    // The key is checked before WHEN, so a value with both halves wrong is reported for its key,
    // with the list of known names.
    if (!sim::keys::named(key.name))
        return "--key: unknown key " + key.name + "; keys are " + sim::keys::names();
    if (when == "paused") {
        key.when = KeySetting::When::while_paused;
    } else {
        // An empty WHEN, as in :a, gets kind 0 and then fails in read_number, which takes no empty
        // text.
        const char kind = when.empty() ? 0 : when.front();
        const bool ticks = kind == 't';
        const bool command = kind == 'c';
        // The letter is skipped only for ticks and commands: t5 reads 5, c2 reads 2 and 40 is read
        // whole. Any other letter stays in the text and makes read_number refuse it.
        const std::optional<unsigned> at = read_number(when.substr(ticks || command ? 1 : 0), 9);
        // Checks and commands count from 1, so 0 and c0 are refused; t0 is allowed, as no ticks
        // need pass.
        if (!at || (!ticks && *at == 0)) return wrong;
        key.when = ticks     ? KeySetting::When::after_ticks
                   : command ? KeySetting::When::during_command
                             : KeySetting::When::before_check;
        key.at = *at;
    }
    settings.keys.push_back(key);
    return {};
}

std::string apply_printer(SimSettings& settings, std::string_view value) {
    if (value == "paper") value = "out-of-paper"; // the short name a vendor types
    if (!sim::printer_state_named(value))
        return "--printer takes ready, not-ready, out-of-paper (paper), fault or absent";
    settings.printer = std::string(value);
    return {};
}

// A key script is a plain file of at most this many bytes: opened without
// waiting (a FIFO would hold the run until someone writes to it) and read
// no further.
constexpr size_t max_key_script_bytes = 1 << 20;

// The bytes of the key script, or an error text.
std::string read_key_script(const std::string& path, std::string& bytes) {
    // O_NOCTTY keeps a terminal named by mistake from becoming the process's controlling terminal.
    // The kind of file is checked after opening, on the descriptor, so what is checked is what is
    // read, even if the name is given to another file meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "--keys " + path + ": " + std::strerror(errno);
    struct stat st {};
    // Each failure is put into words at once, before close can change errno, and none returns
    // early, so the descriptor is closed on every way out.
    std::string error;
    if (::fstat(fd, &st) != 0)
        error = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        error = "not a plain file";
    else if (size_t(st.st_size) > max_key_script_bytes)
        error = "more than 1 MB";
    char buffer[4096];
    // got starts at 1 only to enter the loop; 0 is the end of the file. An interrupted read gives
    // -1 with EINTR, sets no error and is tried again. An error found by the checks above keeps
    // the loop from starting.
    for (ssize_t got = 1; error.empty() && got != 0;) {
        got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno != EINTR)
            error = std::strerror(errno);
        else if (got > 0)
            bytes.append(buffer, size_t(got));
        // The size that fstat gave may be out of date if the file is still growing, so the limit
        // is checked again after each read. bytes can pass it by one buffer at most, 4096 bytes,
        // before the loop ends.
        if (bytes.size() > max_key_script_bytes) error = "more than 1 MB";
    }
    ::close(fd);
    return error.empty() ? "" : "--keys " + path + ": " + error;
}

// A file of --key values, one a line; blank lines and lines starting with
// '#' are skipped.
std::string apply_keys(SimSettings& settings, std::string_view value) {
    std::string bytes;
    // On an error bytes may hold part of the script; it is dropped here and no key of it is
    // stored.
    if (std::string error = read_key_script(std::string(value), bytes); !error.empty())
        return error;
    std::istringstream script(bytes);
    std::string line;
    // The count includes the lines skipped below, so an error names the line as an editor numbers
    // it.
    for (unsigned number = 1; std::getline(script, line); ++number) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Only carriage returns and blanks at the end were removed. A line with a blank before its
        // '#' is therefore no comment and goes to apply_key like a key.
        if (line.empty() || line.front() == '#') continue;
        // The keys of earlier lines are already in the settings when a later line fails; the error
        // then ends the whole command line.
        if (std::string error = apply_key(settings, line); !error.empty())
            return std::string(value) + " line " + std::to_string(number) + ": " + error;
    }
    return {};
}

// A hexadecimal number of at most `max_digits` digits.
std::optional<unsigned> read_hex(std::string_view digits, size_t max_digits) {
    unsigned number = 0;
    if (digits.empty() || digits.size() > max_digits) return std::nullopt;
    // Base 16 takes letters in either case but no 0x prefix, which stops at the x and is refused
    // below. Callers allow at most 4 digits, so a result fits in 16 bits.
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// The service by its INT 21h function ("3Dh", "3D") or by its name ("open").
std::optional<uint8_t> service_function(std::string_view name) {
    std::string_view digits = name;
    // The h is dropped only from the copy that is read as a number; the comparison by name uses
    // the text as given.
    if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H')) digits.remove_suffix(1);
    for (unsigned function = 0; function < 256; ++function) {
        const std::string_view known = sim::service_name(sim::ServiceId(function));
        if (known.starts_with("??")) continue;
        // A text that is no hexadecimal number gives nothing, which equals no function, so a word
        // is left to the second test. substr(4) passes over the first four characters of the
        // service name; a name shorter than that would make it throw. The name must match in case
        // too.
        if (read_hex(digits, 2) == function || known.substr(4) == name) return uint8_t(function);
    }
    return std::nullopt;
}

// "3Dh:2:5": the second open fails with DOS error 5; "write:1:int24:00":
// the first write meets a write-protected disk.
std::string apply_fail(SimSettings& settings, std::string_view value) {
    const std::string wrong =
        "--fail takes SERVICE:N:ERROR, e.g. 3Dh:1:5, open:2:3 or write:1:int24:00";
    // Only the first two colons part the value, and the rest stays whole: write:1:int24:00 splits
    // at 5 and 7 into write, 1 and int24:00. The test for a missing first colon keeps first + 1
    // from wrapping round to 0.
    const size_t first = value.find(':');
    const size_t second = first == value.npos ? value.npos : value.find(':', first + 1);
    if (second == value.npos) return wrong;
    FailSetting fail;
    fail.text = std::string(value);
    const std::optional<uint8_t> function = service_function(value.substr(0, first));
    if (!function) return "--fail: unknown service " + std::string(value.substr(0, first));
    fail.function = *function;
    // Between the colons lie second - first - 1 characters: in 3Dh:2:5 the colons are at 3 and 5,
    // which leaves the one character 2. Calls count from 1, so 0 is refused.
    const std::optional<unsigned> nth = read_number(value.substr(first + 1, second - first - 1), 9);
    if (!nth || *nth == 0) return wrong;
    fail.nth = *nth;
    const std::string_view error = value.substr(second + 1);
    // Exactly one of critical and error is set. A critical code is hexadecimal and may be 00, the
    // write-protected disk; a DOS error is decimal and may not be 0, which is no error in DOS.
    if (error.starts_with("int24:")) {
        const std::optional<unsigned> code = read_hex(error.substr(6), 2);
        if (!code) return wrong;
        fail.critical = uint8_t(*code);
    } else {
        const std::optional<unsigned> code = read_number(error, 3);
        if (!code || *code == 0 || *code > 255) return wrong;
        fail.error = uint16_t(*code);
    }
    settings.failures.push_back(fail);
    return {};
}

std::string apply_power_cut(SimSettings& settings, std::string_view value) {
    const std::optional<unsigned> call = read_number(value, 9);
    if (!call || *call == 0) return "--power-cut takes the number of a DOS call, from 1";
    settings.power_cut_after = *call;
    return {};
}

// The program's own block, in paragraphs: what is left of the 640 KB below it.
std::string apply_memory(SimSettings& settings, std::string_view value) {
    const std::optional<unsigned> paragraphs = read_number(value, 5);
    // A paragraph is 16 bytes, so 640 KB are 40960 of them and five digits are enough. The cast
    // below keeps the number whole only as long as most_program_paragraphs is at most 65535.
    if (!paragraphs || *paragraphs == 0 || *paragraphs > most_program_paragraphs)
        return "--memory takes the paragraphs of the program's block, 1 to " +
               std::to_string(most_program_paragraphs);
    settings.program_paragraphs = uint16_t(*paragraphs);
    return {};
}

// "HH:MM:SS.CC", as DOS's TIME shows it.
std::string apply_clock(SimSettings& settings, std::string_view value) {
    // Reads the two characters at a fixed place; limit is the first value refused, so 24 is no
    // hour and 60 no second. The length is tested first because substr throws when it starts past
    // the end.
    const auto part = [&](size_t at, unsigned limit) -> std::optional<uint8_t> {
        const std::optional<unsigned> n =
            value.size() == 11 ? read_number(value.substr(at, 2), 2) : std::nullopt;
        if (!n || *n >= limit) return std::nullopt;
        return uint8_t(*n);
    };
    const std::optional<uint8_t> h = part(0, 24), m = part(3, 60), s = part(6, 60),
                                 c = part(9, 100);
    // The order of the tests matters: a value of the wrong length has made every part empty, so
    // the separators are looked at only when all 11 characters are there. 23:59:59.50 gives 23,
    // 59, 59 and 50 from the places 0, 3, 6 and 9.
    if (!h || !m || !s || !c || value[2] != ':' || value[5] != ':' || value[8] != '.')
        return "--clock takes HH:MM:SS.CC, e.g. 23:59:59.50";
    settings.clock = ClockSetting{*h, *m, *s, *c};
    return {};
}

std::string apply_trace(SimSettings& settings, std::string_view value) {
    // Only an empty name is refused here; the file is not opened while the options are read.
    if (value.empty()) return "--trace takes a host file name";
    settings.trace_file = std::filesystem::path(value);
    return {};
}

std::string apply_printout(SimSettings& settings, std::string_view value) {
    if (value.empty()) return "--printout takes a host file name";
    settings.printout = std::filesystem::path(value);
    return {};
}

// "1A2B:001D", as a failure report writes its location.
std::string apply_place(SimSettings& settings, std::string_view value) {
    const std::optional<unsigned> file_id =
        value.size() == 9 && value[4] == ':' ? read_hex(value.substr(0, 4), 4) : std::nullopt;
    // The line is read only after a good file id, so the one test below covers both numbers and
    // makes it right to use *file_id.
    const std::optional<unsigned> line = file_id ? read_hex(value.substr(5), 4) : std::nullopt;
    if (!line) return "--place takes a report's location, four hex digits, ':' and four more";
    settings.place = PlaceSetting{uint16_t(*file_id), uint16_t(*line)};
    return {};
}

// The unnamed value is there because all rows share one function type; for an option without a
// value the parser passes an empty one.
std::string apply_write_back(SimSettings& settings, std::string_view) {
    settings.write_back = true;
    return {};
}

std::string apply_help(SimSettings& settings, std::string_view) {
    settings.help = true;
    return {};
}

// Each row holds the name, the name of its value, the help text and the function that applies it.
// An empty value name marks an option that takes no following argument. A new option needs its
// function and a row here, and the parser and the help both know it; the help keeps the order of
// the rows.
constexpr OptionRow options[] = {
    {"--drive", "X=DIR", "host directory DIR is DOS drive X (may repeat); drives may not overlap",
     apply_drive},
    {"--free", "X=BYTES", "drive X's disk has this many bytes free (default 32 MB)", apply_free},
    {"--cluster", "X=BYTES",
     "drive X's disk is given out in clusters of this many bytes: a file takes whole clusters, a "
     "full subdirectory one more (default: space is counted in bytes)",
     apply_cluster},
    {"--write-protected", "X",
     "drive X's disk is write-protected: what would write to it meets critical error 00h",
     apply_write_protected},
    {"--cwd", "X:\\PATH", "current drive and directory at the start, e.g. C:\\SUITE", apply_cwd},
    {"--stdout-file", "NAME", "standard output goes to this DOS file, as '> NAME' would",
     apply_stdout_file},
    {"--dos", "X.Y", "DOS version that the program is told (default 5.0)", apply_dos},
    {"--env", "NAME=VALUE", "sets an environment string as SET does, NAME= removes it (may repeat)",
     apply_env},
    {"--tail", "TEXT", "the program's command tail, which the main program gets too", apply_tail},
    {"--frames", "DIR",
     "PNG pictures of the screen after every printed line and command, before each fade "
     "and mode change and at the end go into DIR (frame-0001.png on)",
     apply_frames},
    {"--display", "KIND",
     "vga (default), novga or ega (no VGA BIOS), or no-mode-12h (a VGA without mode 12h)",
     apply_display},
    {"--font", "PAGE", "the BIOS font: cp737 (default) or cp437, as a stock VGA BIOS draws",
     apply_font},
    {"--key", "WHEN:KEY",
     "types KEY before action check WHEN, after tTICKS clock ticks, while command cN runs or "
     "while paused (may repeat), e.g. 40:ctrl+break, t5:pause, paused:a, c1:ctrl+break",
     apply_key},
    {"--keys", "SCRIPT",
     "types the keys of a plain file of WHEN:KEY lines (at most 1 MB), as --key does for each",
     apply_keys},
    {"--printer", "STATE",
     "LPT1 is ready (default), not-ready, out-of-paper (or paper), fault or absent", apply_printer},
    {"--printout", "FILE", "what LPT1 printed goes into the host file FILE", apply_printout},
    {"--fail", "SERVICE:N:ERROR",
     "the Nth call of a DOS service (3Dh or open) fails with DOS error ERROR (decimal) or, as "
     "int24:HH, meets the disk's critical error HH (may repeat), e.g. open:1:2, write:1:int24:00",
     apply_fail},
    {"--power-cut", "N",
     "the machine stops dead after DOS call N, leaving the files as they then are (exit 124)",
     apply_power_cut},
    {"--clock", "HH:MM:SS.CC", "the time of day at the start (default 12:00:00.00)", apply_clock},
    {"--memory", "PARAGRAPHS",
     "the program's own block holds this many paragraphs (decimal), as when a resident program "
     "holds the rest of the 640 KB",
     apply_memory},
    {"--trace", "FILE",
     "every DOS and BIOS call (and DAC port write, clock reading), its arguments and outcome, one "
     "a line, into FILE",
     apply_trace},
    {"--place", "SSSS:OOOO",
     "names the source file and line of a failure report's location and runs nothing", apply_place},
    {"--write-back", "",
     "writes the run's changes into the drives' directories, all or none, instead of listing "
     "them",
     apply_write_back},
    {"--help", "", "show this text", apply_help},
};

// The name must match whole: there are no short forms, and --drive=C=DIR is unknown because the
// value has to be an argument of its own. The pointer leads into the constant table and stays
// good.
const OptionRow* find_option(std::string_view name) {
    for (const OptionRow& row : options)
        if (row.name == name) return &row;
    return nullptr;
}

// Runs after the last argument, so options may come in any order: --free C=0 may stand before the
// --drive that mounts C. A cwd_drive of 0 means that no --cwd was given.
std::string check_whole(const SimSettings& settings) {
    if (settings.cwd_drive == 0) return "--cwd is required";
    const auto mounted = [&](char letter) {
        return std::any_of(settings.drives.begin(), settings.drives.end(),
                           [&](const DriveMount& d) { return d.letter == letter; });
    };
    if (!mounted(settings.cwd_drive))
        return std::string("the drive of --cwd, ") + settings.cwd_drive + ":, is not mounted";
    // The three options share one record per drive, so the error names all of them and not the one
    // that was given.
    for (const DiskSetting& disk : settings.disks)
        if (!mounted(disk.letter))
            return std::string("drive ") + disk.letter + ": of --free, --cluster or " +
                   "--write-protected is not mounted";
    return {};
}

} // namespace

std::span<const OptionRow> option_table() {
    return options;
}

ParsedCommandLine parse_command_line(std::span<const std::string_view> arguments) {
    ParsedCommandLine parsed;
    // The first error ends the loop, so later arguments are not looked at. A --help before the
    // error is already set, and main then prints the help; one after it is never seen.
    for (size_t i = 0; i < arguments.size() && parsed.error.empty(); ++i) {
        const OptionRow* row = find_option(arguments[i]);
        if (!row) {
            parsed.error = "unknown option " + std::string(arguments[i]);
        } else if (row->value_name.empty()) {
            parsed.error = row->apply(parsed.settings, {});
        } else if (i + 1 == arguments.size()) {
            parsed.error = std::string(row->name) + " needs a value";
        } else {
            // Takes the next argument as the value, whatever it looks like, and moves past it:
            // --tail --help makes --help the command tail and does not ask for the help.
            parsed.error = row->apply(parsed.settings, arguments[++i]);
        }
    }
    // --help and --place run nothing, so they are valid without --cwd or any drive. After an error
    // the check is left out, so that the first error is the one reported.
    if (parsed.error.empty() && !parsed.settings.help && !parsed.settings.place)
        parsed.error = check_whole(parsed.settings);
    return parsed;
}

std::string usage_text() {
    // The options named in this text and the exit codes are plain words, not taken from the table
    // or from constants: a change to either must be made here by hand too.
    std::string text =
        "usage: vorni-sim --drive C=DIR [--drive D=DIR] --cwd 'C:\\PATH' [option]...\n"
        "\n"
        "Runs VORNI040 on the simulated PC with the host directories as DOS drives.\n"
        "By default it is a dry run: the directories are only read, and afterwards\n"
        "it lists on standard error the files the run would create, change and\n"
        "delete, with a unified diff of each text file, the parameter file first.\n"
        "With --write-back it CHANGES THE DIRECTORIES IT IS GIVEN: every file the run\n"
        "created, changed or deleted is created, changed or deleted there too. Give\n"
        "it a copy of a suite, never the only one.\n"
        "\n"
        "A drive's directory holds plain files and directories with 8.3 names, in\n"
        "any case. Anything else is refused before the run (exit 125, naming it):\n"
        "  - a symbolic link of any kind, a FIFO, a socket or a device;\n"
        "  - a name that is not 8.3, or that differs from another only in case;\n"
        "  - more than 2 GB of files, 65536 entries or 32 directory levels;\n"
        "  - a directory that is in another drive too (drives may not overlap).\n"
        "A file with other hard links is read as any file; when the run changes or\n"
        "deletes it, only its name in the drive is replaced or removed.\n"
        "\n"
        "The write-back writes only what the run created, changed or deleted, all\n"
        "or none: each new file is written beside its name first, then all are\n"
        "swapped in. When anything cannot be written (or the host changed a file\n"
        "the run changed), the directories are left as they were and it says what\n"
        "was not written. --trace, --printout and --frames must lie outside the\n"
        "drives, in a directory that exists (--frames makes its own).\n"
        "\n"
        "Prints what the console showed (bytes of code page 737; pipe through\n"
        "'iconv -f CP737' to read Greek) and exits with the program's exit code, or:\n"
        "  123  an option asked for what never happened (said on standard error): a\n"
        "       --fail whose call never came, a --power-cut after the run's last\n"
        "       call, a --key never typed;\n"
        "  124  the run was stopped dead by --power-cut;\n"
        "  125  vorni-sim could not run, or could not write the changes back.\n"
        "\n"
        "Rehearsing a release for a customer:\n"
        "  1. copy the customer's suite tree, e.g. cp -rL /backup/acme /tmp/acme, with\n"
        "     the drive letters it has there as directories (C, D, ...); -L copies\n"
        "     the files that symbolic links lead to, which DOS would read;\n"
        "  2. stage the release in the copy: the module files and vornivrs.tmp in\n"
        "     the suite's _tmp directory, VORNI040.EXE where the customer starts it;\n"
        "  3. rehearse: vorni-sim --drive C=/tmp/acme/C --cwd 'C:\\SUITE' \\\n"
        "       --frames /tmp/frames --trace /tmp/trace.txt\n"
        "     and again with what can go wrong there: --fail, --power-cut, --printer,\n"
        "     --key or --keys, --dos, --display;\n"
        "  4. read the frames (the screen after every printed line and command, and\n"
        "     at the end), the trace (every DOS and BIOS call) and the changes; to go\n"
        "     on from the files a run leaves (a second start after a power cut), run\n"
        "     it with --write-back, and take a fresh copy after that.\n"
        "\n"
        "options:\n";
    for (const OptionRow& row : options) {
        std::string left = "  " + std::string(row.name);
        if (!row.value_name.empty()) left += " " + std::string(row.value_name);
        // The help starts at column 28, with at least two blanks before it. --free X=BYTES makes
        // 16 characters with its indent and is padded to 28; a left part of more than 26 would
        // push its own help to the right. The new size is always above the old, so nothing is cut
        // off.
        left.resize(std::max<size_t>(left.size() + 2, 28), ' ');
        text += left + std::string(row.help) + "\n";
    }
    return text;
}

} // namespace vorni::tool
