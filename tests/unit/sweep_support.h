#pragma once
// The sample suite's whole upgrade on the simulated PC, as the sweeps run it
// over and over: one fresh machine per run, how the run ended, and whether
// the files it left are a state that a run stopped part-way may leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace vorni::test::sweep {

inline const std::string parameter_file = "C:\\SUITE\\_DAT\\STELMIDA.DAT";
inline const std::string rewrite_copy = "C:\\SUITE\\_TMP\\STELMIDA.TMP";
inline const std::string main_program = "C:\\SUITE\\TOVRIKAN.EXE";

// The 66 bytes that the append of "diahir" adds.
inline const std::string appended_record =
    "\"diahir\",\"1\",\"1 \x84\xA7\xA0\xA2\xA6\x9A\xE3 \x9C\xA3\xAD\xE1\xA4\xA0\xA9\x9E\xAA "
    "\xA9\xAB\x9E \xA3\x9C\xAB\x98\xA1\xE5\xA4\x9E\xA9\x9E \xAB\x9C\xA3\x98\xAE\xE5\xA6\xAC "
    "(1,2)\"\r\n";

// Drive C is tests/sample-suite (held in memory: the source tree is never
// written); the run starts in C:\SUITE, where PATH.DAT lies.
inline void load_sample_suite(sim::Machine& machine) {
    machine.mount('C', std::filesystem::path(VORNI_SOURCE_DIR) / "tests" / "sample-suite");
    machine.set_current_drive('C');
    machine.set_current_directory('C', "\\SUITE");
}

// How the run is set up besides the suite: the plain run, one with printer
// echo switched on before the first action, one whose parameter file spans
// several 512-byte buffers (60 more settings and a second "ekdosi"), or one
// under DOS 2.10, which has no extended error.
enum class RunKind : uint8_t { plain, printer_echo, long_parameter_file, dos_2 };

inline void prepare_run(sim::Machine& machine, RunKind kind) {
    load_sample_suite(machine);
    if (kind == RunKind::printer_echo)
        machine.keyboard_sim().type_before_check(1, *sim::keys::named("ctrl+prtsc"));
    if (kind == RunKind::dos_2) machine.set_dos_version(2, 10);
    if (kind == RunKind::long_parameter_file) {
        std::string records = *machine.fs().read_file(parameter_file);
        for (int i = 0; i < 60; ++i)
            records += "\"setting" + std::to_string(i) + "\",\"" + std::to_string(i) +
                       "\",\"a setting of the suite\"\r\n";
        records += "\"ekdosi\",\"4.00\",\"the version again\"\r\n";
        machine.fs().write_file(parameter_file, records);
    }
}

using Files = std::map<std::string, std::string>; // full DOS name -> bytes

inline void collect_files(const sim::FileSystem& fs, const std::string& directory, Files& files) {
    for (const std::string& name : fs.list(directory + "\\")) {
        const std::string full = directory + "\\" + name;
        if (std::optional<std::string> bytes = fs.read_file(full))
            files[full] = *bytes;
        else
            collect_files(fs, full, files);
    }
}

inline Files files_on_c(const sim::FileSystem& fs) {
    Files files;
    collect_files(fs, "C:", files);
    return files;
}

enum class EndKind : uint8_t {
    hand_off,    // the main program was started in the program's place
    report,      // failure report line, key prompt (on the console), exit code 255
    text_alone,  // a memory message without location or prompt
    loader_exit, // the hand-off's last phase ended the process itself
    break_stop,  // "*Break*", key prompt, exit code 0
    power_cut,   // the machine stopped dead
    other,
};

struct Ending {
    EndKind kind = EndKind::other;
    std::string message; // the report's or the lone text, or the loader's "R6005"
    int exit_code = -1;
    friend bool operator==(const Ending&, const Ending&) = default;
};

// The failure stop's ending: the report line, the key prompt, exit code 255.
inline Ending report(const char* text) {
    return {EndKind::report, text, 255};
}

inline bool main_program_started(const sim::Machine& machine) {
    for (const sim::ProgramStart& start : const_cast<sim::Machine&>(machine).programs().starts())
        if (start.in_place && start.name == main_program) return true;
    return false;
}

// Reads how the run ended from the console, the exit code and the starts.
inline Ending ending_of(const sim::Machine& machine, const sim::RunResult& result) {
    const std::string& console = result.console;
    Ending ending{EndKind::other, "", result.exit_code};
    static const std::regex report(
        "\r\n([^\r\n]+) in line No line number in module VORNI040 at address "
        "[0-9A-F]{4}:[0-9A-F]{4}\r\n(\r\nHit any key to return to system\r\n)?$");
    static const std::regex lone_text("\r\n(DOS memory-arena error|Far heap corrupt|Out of "
                                      "memory)\r\n$");
    static const std::regex loader("\r\nrun-time error (R600[567])\r\n- [a-z ]+ on exec\r\n$");
    std::smatch match;
    if (result.power_cut)
        ending.kind = EndKind::power_cut;
    else if (main_program_started(machine))
        ending.kind = EndKind::hand_off;
    else if (std::regex_search(console, match, report))
        ending = {EndKind::report, match[1], result.exit_code};
    else if (console.ends_with("*Break*\r\nHit any key to return to system\r\n"))
        ending.kind = EndKind::break_stop;
    else if (std::regex_search(console, match, lone_text))
        ending = {EndKind::text_alone, match[1], result.exit_code};
    else if (std::regex_search(console, match, loader))
        ending = {EndKind::loader_exit, match[1], result.exit_code};
    else if (result.exit_code == 7 || result.exit_code == 8)
        ending.kind = EndKind::loader_exit;
    return ending;
}

// What a reference run of the whole upgrade gives the sweeps.
struct Reference {
    Files start; // the sample suite as it lies
    Files end;   // what the complete run leaves
    std::vector<sim::ServiceId> calls;
    std::vector<std::string> trace;
};

inline Reference reference_run(RunKind kind) {
    sim::Machine machine;
    prepare_run(machine, kind);
    Reference reference;
    reference.start = files_on_c(machine.fs());
    const sim::RunResult result = machine.run();
    EXPECT_EQ(ending_of(machine, result), (Ending{EndKind::hand_off, "", 0})) << result.console;
    reference.end = files_on_c(machine.fs());
    reference.calls = machine.faults().calls_made();
    reference.trace = machine.trace().lines();
    EXPECT_EQ(reference.calls.size(), reference.trace.size());
    return reference;
}

// Each call's trace line, with the name of the file a handle call works on
// (" on 'C:\SUITE\PATH.DAT'"), so that a table can tell the calls apart.
inline std::vector<std::string> described_calls(const std::vector<std::string>& trace) {
    static const std::regex opened("'([^']*)'.* -> handle ([0-9]+)$");
    static const std::regex on_handle(" handle ([0-9]+)");
    std::map<std::string, std::string> names; // handle -> name
    std::vector<std::string> described;
    for (const std::string& line : trace) {
        std::smatch match;
        std::string text = line;
        if (std::regex_search(line, match, opened))
            names[match[2]] = match[1];
        else if (std::regex_search(line, match, on_handle) && names.count(match[1]))
            text += " on '" + names[match[1]] + "'";
        described.push_back(text);
    }
    return described;
}

// The module's two files, staged in _TMP and installed in the base directory.
struct ModuleFile {
    std::string staged;
    std::string installed;
};
inline const ModuleFile module_program{"C:\\SUITE\\_TMP\\MORVAK02.EXE", "C:\\SUITE\\MORVAK02.EXE"};
inline const ModuleFile module_object{"C:\\SUITE\\_TMP\\MORVAK02.OBJ", "C:\\SUITE\\MORVAK02.OBJ"};

// Whether the files left are a state that the upgrade, stopped anywhere, may
// leave: its steps done in their order up to one that is under way, nothing
// else touched, and every record of the parameter file still whole, either
// in the parameter file or in the complete copy beside a deleted one. With
// `copies_may_fail` (a disk that fills) the interpreter's copies of the
// module may have failed while the run went on. With `staged_may_stay` (the
// check of a staged file failed) a module file may have kept its copy and
// its delete out: still staged as at the start, not installed. Gives what is
// wrong, or an empty text.
inline std::string wrong_in_files_left(const Reference& reference, const Files& left,
                                       bool copies_may_fail = false, bool staged_may_stay = false) {
    const std::string original = reference.start.at(parameter_file);
    const std::string appended = original + appended_record;
    const std::string rewritten = reference.end.at(parameter_file);
    const auto file = [&](const std::string& name) -> std::optional<std::string> {
        auto found = left.find(name);
        if (found == left.end()) return std::nullopt;
        return found->second;
    };
    const std::optional<std::string> dat = file(parameter_file);
    const std::optional<std::string> tmp = file(rewrite_copy);

    // The parameter file: the original, the original with part or all of
    // the new record, the rewritten file, or gone beside the complete copy.
    const bool dat_original = dat == original;
    const bool dat_appending = dat && dat->size() > original.size() && dat->starts_with(original) &&
                               appended.starts_with(*dat) && dat != appended;
    const bool dat_appended = dat == appended;
    const bool dat_rewritten = dat == rewritten;
    if (!dat && tmp != rewritten) return "the parameter file is gone and the copy is not complete";
    if (dat && !dat_original && !dat_appending && !dat_appended && !dat_rewritten)
        return "the parameter file is neither the original, appended nor rewritten";
    if (tmp && !rewritten.starts_with(*tmp))
        return "the rewrite copy is not a part of the new file";
    if (tmp && !(dat_appended || !dat))
        return "a rewrite copy beside a parameter file not appended";

    // The steps in their order; each either done or not, and once one is
    // not done none after it is.
    const auto same = [&](const std::string& name, const Files& files) {
        return file(name) == (files.count(name) ? std::optional(files.at(name)) : std::nullopt);
    };
    const auto now_as_at_end = [&](const std::string& name) { return same(name, reference.end); };
    struct Step {
        const char* what;
        bool done;
    };
    const auto left_out = [&](const ModuleFile& module_file) {
        return staged_may_stay && same(module_file.staged, reference.start) &&
               !file(module_file.installed);
    };
    const auto copied = [&](const ModuleFile& module_file) {
        return now_as_at_end(module_file.installed) ||
               (copies_may_fail && !file(module_file.installed)) || left_out(module_file);
    };
    const auto deleted = [&](const ModuleFile& module_file) {
        return now_as_at_end(module_file.staged) || left_out(module_file);
    };
    const Step steps[] = {
        {"copy of the module's program", copied(module_program)},
        {"copy of the module's object", copied(module_object)},
        {"delete of the staged program", deleted(module_program)},
        {"delete of the staged object", deleted(module_object)},
        {"append of the new record", !dat_original},
        {"rewrite begun", tmp.has_value() || !dat || dat_rewritten},
        {"old parameter file deleted", !dat || dat_rewritten},
        {"copy given the parameter file's name", dat_rewritten},
        {"archive purge", !same("C:\\DOWN\\A01.ZIP", reference.start) ||
                              !same("C:\\DOWN\\B02.ZIP", reference.start)},
    };
    for (size_t i = 1; i < std::size(steps); ++i)
        if (steps[i].done && !steps[i - 1].done)
            return std::string(steps[i].what) + " done without the " + steps[i - 1].what;
    if (dat_appending && tmp) return "a rewrite copy beside a part-appended parameter file";

    // Nothing else changes, appears or goes.
    for (const auto& [name, bytes] : left)
        if (!reference.start.count(name) && !reference.end.count(name) && name != rewrite_copy)
            return "a file that no step makes: " + name;
    for (const auto& [name, bytes] : reference.start)
        if (reference.end.count(name) && reference.end.at(name) == bytes && file(name) != bytes)
            return "a file that no step touches has changed: " + name;
    return {};
}

} // namespace vorni::test::sweep
