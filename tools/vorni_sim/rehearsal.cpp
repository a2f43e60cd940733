/*
 * Runs a program in a simulated machine on drives loaded from host directories, then reports its
 * changes or writes them back. rehearse loads the trees and opens the outputs before the machine
 * exists, sets the machine up, runs the program, writes the outputs and compares the machine's
 * drives with the trees. The trees serve twice, as the content installed and as the baseline for
 * that comparison, and trees[i] belongs to settings.drives[i] throughout. The exit code is chosen
 * last.
 */
#include "tools/vorni_sim/rehearsal.h"

#include <unistd.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/host_tree/host_tree.h"
#include "platform/sim/host_tree/tree_changes.h"
#include "platform/sim/host_tree/write_back.h"
#include "tools/vorni_sim/change_report.h"
#include "tools/vorni_sim/frames.h"
#include "tools/vorni_sim/output_files.h"
#include "tools/vorni_sim/unfired_options.h"

namespace vorni::tool {

namespace {

// Why a rehearsal stops before its run.
struct Refused {
    std::string why;
};

// Two drives that share a directory would each write back over the other.
void refuse_overlap(const std::vector<DriveMount>& mounts,
                    const std::vector<sim::HostTree>& trees) {
    // Both orders of a pair are tried because the lookup finds only a root inside the other tree:
    // with C on /a and D on /a/sub, C's tree holds D's root but not the reverse. A tree is not
    // compared with itself, as it would find its own root.
    for (size_t i = 0; i < trees.size(); ++i)
        for (size_t j = 0; j < trees.size(); ++j)
            if (i != j)
                if (std::optional<std::filesystem::path> shared =
                        trees[i].directory_at(trees[j].root().stat.identity))
                    throw Refused{std::string("drives ") + mounts[i].letter + ": and " +
                                  mounts[j].letter + ": overlap: " + shared->string() +
                                  " is in both"};
}

// The ids come back in the order of settings.failures, for unfired_options to ask about after the
// run. The power cut and the clock have no id.
std::vector<sim::FaultId> arm_failures(sim::Machine& machine, const SimSettings& settings) {
    std::vector<sim::FaultId> ids;
    for (const FailSetting& fail : settings.failures) {
        std::optional<CriticalError> critical;
        // Stays empty for a plain DOS error, so both kinds of failure go through the same add.
        if (fail.critical) critical = CriticalError{*fail.critical, false};
        ids.push_back(machine.faults().add({.service = sim::ServiceId(fail.function),
                                            .nth_call = fail.nth,
                                            .error = DosError(fail.error),
                                            .critical = critical}));
    }
    if (settings.power_cut_after) machine.faults().cut_power_after(*settings.power_cut_after);
    if (settings.clock)
        machine.clock().set_time(settings.clock->hours, settings.clock->minutes,
                                 settings.clock->seconds, settings.clock->hundredths);
    return ids;
}

void type_keys(sim::Machine& machine, const SimSettings& settings) {
    for (const KeySetting& key : settings.keys) {
        // Dereferenced without a test: the name must be one that sim::keys::named knows, which the
        // command line's check has to ensure before this.
        const sim::keys::Bytes bytes = *sim::keys::named(key.name);
        switch (key.when) {
        case KeySetting::When::before_check:
            machine.keyboard_controller().type_before_check(unsigned(key.at), bytes);
            break;
        case KeySetting::When::after_ticks:
            machine.keyboard_controller().type_after_ticks(key.at, bytes);
            break;
        case KeySetting::When::while_paused:
            // A key for a paused run has no count, so key.at is not used.
            machine.keyboard_controller().type_while_paused(bytes);
            break;
        case KeySetting::When::during_command:
            machine.keyboard_controller().type_during_command(unsigned(key.at), bytes);
            break;
        }
    }
}

void set_up(sim::Machine& machine, const SimSettings& settings,
            const std::vector<sim::HostTree>& trees) {
    // The limit is a segment, not a size: with the program at 1000h, 2000h paragraphs put the top
    // at 3000h. Without the option the machine keeps its own top.
    if (settings.program_paragraphs)
        machine.set_memory_top(
            Segment(machine.memory().program_segment() + *settings.program_paragraphs));
    for (size_t i = 0; i < trees.size(); ++i)
        trees[i].install(machine.fs(), settings.drives[i].letter);
    // Only what an option gave is set; an absent value leaves the machine's default for that
    // drive.
    for (const DiskSetting& disk : settings.disks) {
        if (disk.free_bytes) machine.fs().set_free_bytes(disk.letter, *disk.free_bytes);
        if (disk.cluster_bytes) machine.fs().set_cluster_bytes(disk.letter, *disk.cluster_bytes);
        if (disk.write_protected) machine.fs().set_write_protected(disk.letter);
    }
    // cwd_drive is 0 until --cwd is given, so this relies on the command line being refused
    // without one.
    machine.set_current_drive(settings.cwd_drive);
    machine.set_current_directory(settings.cwd_drive, settings.cwd_directory);
    if (settings.stdout_file) machine.redirect_stdout(*settings.stdout_file);
    if (settings.dos_version)
        machine.set_dos_version(settings.dos_version->major, settings.dos_version->minor);
    for (const std::string& string : settings.environment) machine.set_environment_string(string);
    machine.set_command_tail(settings.command_tail);
    // Any name other than these two means plain VGA, so a new display name needs its own case here
    // or it runs as VGA unnoticed. The font below falls back to cp737 likewise.
    machine.vga().set_display(settings.display == "ega" ? sim::Display::ega
                              : settings.display == "no-mode-12h"
                                  ? sim::Display::vga_without_mode_12h
                                  : sim::Display::vga);
    machine.vga().set_font(settings.font == "cp437" ? sim::FontPage::cp437 : sim::FontPage::cp737);
    machine.vga().keep_frames(settings.frames_dir.has_value());
    type_keys(machine, settings);
    machine.printer().set_state(*sim::printer_state_named(settings.printer));
}

// At each DOS call: the frames, and on a terminal one line that follows
// the calls. The transcript is kept only when --trace, the frames or that
// line read it: a run's calls then spend nothing on their lines.
void watch_calls(sim::Machine& machine, bool traced, FrameRecorder* frames, std::FILE* err) {
    const bool progress = isatty(fileno(err));
    machine.trace().set_recording(traced || frames || progress);
    // The observer keeps the bare `frames` pointer, so the recorder must outlive the calls. The
    // count lives inside the lambda, which is why it is mutable.
    machine.trace().set_observer(
        [frames, progress, err, count = uint64_t(0)](const std::string& line) mutable {
            if (frames) frames->at_call();
            // Returns to the line's start and erases it, so each call overwrites the last; 60
            // characters at most of the call keep the line short.
            if (progress)
                std::fprintf(err, "\r\033[Kvorni-sim: call %llu %.60s", (unsigned long long)++count,
                             line.c_str());
        });
}

// A failed write is only reported; it does not alter the exit code. An output that was not asked
// for is skipped.
void write_output(std::optional<OutputFile>& file, const std::string& bytes, std::FILE* err) {
    if (file && !file->write(bytes))
        std::fprintf(err, "vorni-sim: cannot write %s\n", file->path().c_str());
}

// The dry run's report, or the write-back; false when the write-back failed.
bool settle_changes(const SimSettings& settings, const std::vector<sim::DriveChanges>& changes,
                    std::FILE* err) {
    // Made before any write-back, since the failure message below also lists what was not written.
    const std::string list = change_list(changes);
    if (!settings.write_back) {
        if (list.empty()) {
            std::fputs("vorni-sim: dry run: the run changed no file\n", err);
            return true;
        }
        std::fprintf(err,
                     "vorni-sim: dry run, nothing written; with --write-back the run would\n%s",
                     list.c_str());
        std::fputs(change_diffs(changes).c_str(), err);
        return true;
    }
    const sim::WriteBackResult written = sim::write_back(changes);
    // Told even when the write-back succeeded.
    for (const std::filesystem::path& path : written.left_behind)
        std::fprintf(err, "vorni-sim: left behind: %s\n", path.c_str());
    if (written.failure.empty()) return true;
    std::fprintf(err,
                 "vorni-sim: nothing written back, the directories are as they were: %s\n"
                 "vorni-sim: not written:\n%s",
                 written.failure.c_str(), list.c_str());
    return false;
}

} // namespace

int rehearse(const SimSettings& settings, const RunProgram& run_program, Streams streams) {
    std::vector<sim::HostTree> trees;
    std::optional<OutputFile> trace, printout;
    std::optional<OutputDirectory> frames_dir;
    try {
        for (const DriveMount& drive : settings.drives)
            trees.push_back(sim::HostTree::load(drive.host_dir));
        // Comes before the outputs are opened, because opening can create a file, and a refused
        // run should leave none behind.
        refuse_overlap(settings.drives, trees);
        if (settings.trace_file) trace = OutputFile::open(*settings.trace_file, trees);
        if (settings.printout) printout = OutputFile::open(*settings.printout, trees);
        if (settings.frames_dir) frames_dir = OutputDirectory::open(*settings.frames_dir, trees);
    } catch (const Refused& refused) {
        std::fprintf(streams.err, "vorni-sim: %s\n", refused.why.c_str());
        return exit_failure;
    } catch (const std::runtime_error& refusal) { // HostTreeRefusal, OutputRefusal
        std::fprintf(streams.err, "vorni-sim: %s\n", refusal.what());
        return exit_failure;
    }

    sim::Machine machine;
    std::optional<FrameRecorder> frames;
    std::vector<sim::FaultId> faults;
    sim::RunResult result;
    try {
        set_up(machine, settings, trees);
        faults = arm_failures(machine, settings);
        // The recorder must exist before watch_calls takes its address.
        if (frames_dir) frames.emplace(machine.vga());
        watch_calls(machine, trace.has_value(), frames ? &*frames : nullptr, streams.err);
        result = run_program(machine);
    } catch (const std::exception& error) {
        // An exception from the set-up or the run ends here, before any output is written or any
        // change settled.
        std::fprintf(streams.err, "vorni-sim: %s\n", error.what());
        return exit_failure;
    }
    // Clears the last progress line, which has no newline of its own.
    if (isatty(fileno(streams.err))) std::fputs("\r\033[K", streams.err);
    if (frames) frames->write(*frames_dir, trees, streams.err);
    write_output(printout, machine.printer().printed(), streams.err);
    if (trace) write_output(trace, machine.trace().full_text(), streams.err);
    std::fwrite(result.console.data(), 1, result.console.size(), streams.out);
    // Flushed before the reports, so that the program's output comes first when both streams go to
    // one terminal.
    std::fflush(streams.out);

    std::vector<sim::DriveChanges> changes;
    // Each entry points into `trees`, which must not grow or move from here on.
    for (size_t i = 0; i < trees.size(); ++i)
        changes.push_back(
            {settings.drives[i].letter, &trees[i],
             sim::tree_changes(trees[i], machine.fs().root(settings.drives[i].letter))});
    // A power cut does not skip this: what the program had changed by then is reported or written
    // back too.
    const bool settled = settle_changes(settings, changes, streams.err);

    if (result.power_cut)
        std::fprintf(streams.err, "vorni-sim: power cut after DOS call %llu\n",
                     (unsigned long long)*settings.power_cut_after);
    const std::vector<std::string> unfired = unfired_options(settings, machine, faults, result);
    for (const std::string& line : unfired)
        std::fprintf(streams.err, "vorni-sim: %s\n", line.c_str());
    // exit_unfired will take the place of the program's own code, so that code is told here.
    if (!unfired.empty() && result.exit_code >= 0)
        std::fprintf(streams.err, "vorni-sim: the program ended with exit code %d\n",
                     result.exit_code);
    if (!result.power_cut && result.exit_code < 0)
        std::fprintf(streams.err, "vorni-sim: the program ended without an exit code\n");

    // The first match wins: a failed write-back or a missing exit code (negative), then options
    // that never fired, then the power cut. Only a run with none of these passes on the program's
    // code, so 3 comes out as 3.
    if (!settled || (!result.power_cut && result.exit_code < 0)) return exit_failure;
    if (!unfired.empty()) return exit_unfired;
    if (result.power_cut) return exit_power_cut;
    return result.exit_code;
}

} // namespace vorni::tool
