#pragma once
// The command line of vorni-sim: one table row per option, so that a new
// option is one row and one small function.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/memory_arena.h"

namespace vorni::tool {

struct DriveMount {
    char letter = 'C';
    std::filesystem::path host_dir;
};

struct DosVersionSetting {
    uint8_t major = 0;
    uint8_t minor = 0; // as DOS counts it: 2.1 is minor 10
};

// One key typed on the script: before action check `at`, at the first action
// check once the clock has moved `at` ticks, while the run is paused, or
// while the `at`th command the run starts runs.
struct KeySetting {
    enum class When : uint8_t { before_check, after_ticks, while_paused, during_command };
    When when = When::before_check;
    uint64_t at = 0;
    std::string name; // as sim::keys::named takes it
    std::string text; // as the command line gave it: "40:ctrl+break"
};

// One DOS call made to fail (--fail): the `nth` call of the service with
// INT 21h function `function` fails with DOS error `error`, or raises the
// disk's critical error `critical` (INT 24h).
struct FailSetting {
    uint8_t function = 0;
    unsigned nth = 1;
    uint16_t error = 0;
    std::optional<uint8_t> critical;
    std::string text; // as the command line gave it: "open:2:5"
};

// What a drive's disk is like (--free, --cluster, --write-protected).
struct DiskSetting {
    char letter = 'C';
    std::optional<uint64_t> free_bytes;
    std::optional<uint32_t> cluster_bytes;
    bool write_protected = false;
};

// The time of day at the start (--clock).
struct ClockSetting {
    uint8_t hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// A failure report's location (--place): the file id and the line.
struct PlaceSetting {
    uint16_t file_id = 0;
    uint16_t line = 0;
};

// The most the program's own block holds: all from its segment to 640 KB.
inline constexpr unsigned most_program_paragraphs =
    sim::MemoryArena::default_top - sim::MemoryArena::program_segment_at_start;

// Everything the command line asks of one run.
struct SimSettings {
    std::vector<DriveMount> drives;
    std::vector<DiskSetting> disks;
    char cwd_drive = 0; // 0 until --cwd is given
    std::string cwd_directory;
    std::optional<std::string> stdout_file;
    std::optional<DosVersionSetting> dos_version;
    std::vector<std::string> environment;            // "NAME=VALUE"
    std::string command_tail;                        // the program's, e.g. " /X"
    std::optional<std::filesystem::path> frames_dir; // PNG pictures of the screen go here
    std::string display = "vga";                     // vga, no-mode-12h or ega
    std::string font = "cp737";                      // cp737 or cp437
    std::vector<KeySetting> keys;
    std::string printer = "ready";                 // as sim::printer_state_named takes it
    std::optional<std::filesystem::path> printout; // what LPT1 printed goes here
    std::vector<FailSetting> failures;
    std::optional<uint64_t> power_cut_after; // the machine stops dead after this DOS call
    std::optional<ClockSetting> clock;
    std::optional<uint16_t> program_paragraphs;      // the program's block, when less than all
    std::optional<std::filesystem::path> trace_file; // every DOS call, one per line
    std::optional<PlaceSetting> place;               // names the source place instead of running
    bool write_back = false; // the run's changes go into the drives' directories
    bool help = false;
};

struct OptionRow {
    std::string_view name;       // "--drive"
    std::string_view value_name; // "C=DIR"; empty for an option without a value
    std::string_view help;
    // Takes the option's value into the settings; gives an error text, or an
    // empty one when the value is good.
    std::string (*apply)(SimSettings& settings, std::string_view value);
};

std::span<const OptionRow> option_table();

struct ParsedCommandLine {
    SimSettings settings;
    std::string error; // empty when the command line is good
};

// Reads the arguments after the program name. Checks each value and what a
// run needs as a whole (a drive C or the drive of --cwd, a --cwd). The
// files it names are checked by the run, against the drives' trees, except
// --keys, read here.
ParsedCommandLine parse_command_line(std::span<const std::string_view> arguments);

// The --help text, built from the option table.
std::string usage_text();

} // namespace vorni::tool
