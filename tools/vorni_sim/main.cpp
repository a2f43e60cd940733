// vorni-sim: runs the upgrade on the simulated PC with host directories as
// DOS drives, writes the resulting files back into them, prints what the
// console showed and exits with the program's exit code.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/machine.h"
#include "tools/vorni_sim/frames.h"
#include "tools/vorni_sim/options.h"
#include "tools/vorni_sim/places.h"

namespace {

// vorni-sim's own failures (bad command line, a drive it cannot load): a code
// that the program itself never ends with.
constexpr int tool_failure = 125;
// The run stopped dead by --power-cut: the program never ended.
constexpr int power_cut_exit = 124;

void arm_failures(vorni::sim::Machine& machine, const vorni::tool::SimSettings& settings) {
    for (const vorni::tool::FailSetting& fail : settings.failures) {
        vorni::sim::Fault fault;
        fault.service = vorni::sim::ServiceId(fail.function);
        fault.nth_call = fail.nth;
        fault.error = vorni::DosError(fail.error);
        if (fail.critical) fault.critical = vorni::CriticalError{*fail.critical, false};
        machine.faults().add(fault);
    }
    if (settings.power_cut_after) machine.faults().cut_power_after(*settings.power_cut_after);
    if (settings.clock)
        machine.clock().set_time(settings.clock->hours, settings.clock->minutes,
                                 settings.clock->seconds, settings.clock->hundredths);
}

// At each DOS call: the frames, and on a terminal one line on standard
// error that follows the calls.
void watch_calls(vorni::sim::Machine& machine, vorni::tool::FrameRecorder* frames) {
    const bool progress = isatty(STDERR_FILENO);
    machine.trace().set_observer(
        [frames, progress, count = uint64_t(0)](const std::string& line) mutable {
            if (frames) frames->at_call();
            if (progress)
                std::fprintf(stderr, "\r\033[Kvorni-sim: call %llu %.60s",
                             (unsigned long long)++count, line.c_str());
        });
}

void end_progress() {
    if (isatty(STDERR_FILENO)) std::fputs("\r\033[K", stderr);
}

void write_host_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out) std::fprintf(stderr, "vorni-sim: cannot write %s\n", file.c_str());
}

int run(const vorni::tool::SimSettings& settings) {
    vorni::sim::Machine machine;
    for (const vorni::tool::DriveMount& drive : settings.drives)
        machine.mount(drive.letter, drive.host_dir);
    machine.set_current_drive(settings.cwd_drive);
    machine.set_current_directory(settings.cwd_drive, settings.cwd_directory);
    if (settings.stdout_file) machine.redirect_stdout(*settings.stdout_file);
    if (settings.dos_version)
        machine.set_dos_version(settings.dos_version->major, settings.dos_version->minor);
    for (const std::string& string : settings.environment) machine.set_environment_string(string);
    machine.set_command_tail(settings.command_tail);
    machine.vga().set_display(settings.display == "ega" ? vorni::sim::Display::ega
                              : settings.display == "no-mode-12h"
                                  ? vorni::sim::Display::vga_without_mode_12h
                                  : vorni::sim::Display::vga);
    machine.vga().set_font(settings.font == "cp437" ? vorni::sim::FontPage::cp437
                                                    : vorni::sim::FontPage::cp737);
    machine.vga().keep_frames(settings.frames_dir.has_value());

    for (const vorni::tool::KeySetting& key : settings.keys) {
        const vorni::sim::keys::Bytes bytes = *vorni::sim::keys::named(key.name);
        switch (key.when) {
        case vorni::tool::KeySetting::When::before_check:
            machine.keyboard_sim().type_before_check(unsigned(key.at), bytes);
            break;
        case vorni::tool::KeySetting::When::after_ticks:
            machine.keyboard_sim().type_after_ticks(key.at, bytes);
            break;
        case vorni::tool::KeySetting::When::while_paused:
            machine.keyboard_sim().type_while_paused(bytes);
            break;
        case vorni::tool::KeySetting::When::during_command:
            machine.keyboard_sim().type_during_command(unsigned(key.at), bytes);
            break;
        }
    }
    machine.printer().set_state(*vorni::sim::printer_state_named(settings.printer));
    arm_failures(machine, settings);
    std::optional<vorni::tool::FrameRecorder> frames;
    if (settings.frames_dir) frames.emplace(machine.vga());
    watch_calls(machine, frames ? &*frames : nullptr);
    const vorni::sim::RunResult result = machine.run();
    end_progress();
    if (frames) frames->write(*settings.frames_dir);
    if (settings.printout) write_host_file(*settings.printout, machine.printer().printed());
    if (settings.trace_file) write_host_file(*settings.trace_file, machine.trace().full_text());

    for (const vorni::tool::DriveMount& drive : settings.drives)
        machine.unmount_to(drive.letter, drive.host_dir);
    std::fwrite(result.console.data(), 1, result.console.size(), stdout);
    if (result.power_cut) {
        std::fprintf(stderr, "vorni-sim: power cut after DOS call %llu\n",
                     (unsigned long long)*settings.power_cut_after);
        return power_cut_exit;
    }
    if (result.exit_code < 0) {
        std::fprintf(stderr, "vorni-sim: the program ended without an exit code\n");
        return tool_failure;
    }
    return result.exit_code;
}

// --place: the source file and line that a report's location names.
int name_place(const vorni::tool::PlaceSetting& place) {
    const std::optional<vorni::tool::SourcePlace> found =
        vorni::tool::source_place(place.file_id, place.line);
    if (!found) {
        std::fprintf(stderr, "vorni-sim: no source file of this build has the file id %04X\n",
                     place.file_id);
        return tool_failure;
    }
    std::printf("%s line %u\n", found->file.c_str(), found->line);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const vorni::tool::ParsedCommandLine parsed = vorni::tool::parse_command_line(arguments);
    if (parsed.settings.help) {
        std::fputs(vorni::tool::usage_text().c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "vorni-sim: %s (see --help)\n", parsed.error.c_str());
        return tool_failure;
    }
    if (parsed.settings.place) return name_place(*parsed.settings.place);
    try {
        return run(parsed.settings);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorni-sim: %s\n", error.what());
        return tool_failure;
    }
}
