#pragma once
// The sample suite's whole upgrade on the simulated PC, as the sweeps run it
// over and over: one fresh machine per run, how the run ended, the step it
// had reached, and whether the files it left are a state that the failure
// tables allow for that step. What the files may be comes from the sample
// suite's own trees (tests/sample-suite, and the expected tree of the
// scenario sample_suite that every DOS engine plays too) and the bytes of
// the appended record, never from a run of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace vorni::test::sweep {

inline const std::string parameter_file = "C:\\SUITE\\_DAT\\STELMIDA.DAT";
inline const std::string rewrite_copy = "C:\\SUITE\\_TMP\\STELMIDA.TMP";
inline const std::string main_program = "C:\\SUITE\\TOVRIKAN.EXE";
// The program's own file, where the vendor ships it: in the current directory.
inline const std::string own_file = "C:\\SUITE\\VORNI040.EXE";
inline const std::string own_file_bytes = "VORNI040 stand-in\r\n";

// The 66 bytes that the append of "diahir" adds.
inline const std::string appended_record =
    "\"diahir\",\"1\",\"1 \x84\xA7\xA0\xA2\xA6\x9A\xE3 \x9C\xA3\xAD\xE1\xA4\xA0\xA9\x9E\xAA "
    "\xA9\xAB\x9E \xA3\x9C\xAB\x98\xA1\xE5\xA4\x9E\xA9\x9E \xAB\x9C\xA3\x98\xAE\xE5\xA6\xAC "
    "(1,2)\"\r\n";

inline const std::filesystem::path source_dir = VORNI_SOURCE_DIR;

// Drive C is tests/sample-suite (held in memory: the source tree is never
// written) with the program's own file beside PATH.DAT; the run starts in
// C:\SUITE.
inline void load_sample_suite(sim::Machine& machine) {
    machine.mount('C', source_dir / "tests" / "sample-suite");
    machine.fs().write_file(own_file, own_file_bytes);
    machine.set_current_drive('C');
    machine.set_current_directory('C', "\\SUITE");
}

// How the run is set up besides the suite: the plain run, one with printer
// echo switched on before the first action, one whose parameter file spans
// several 512-byte buffers (60 more settings and a second "ekdosi"), or one
// under DOS 2.10, which has no extended error.
enum class RunKind : uint8_t { plain, printer_echo, long_parameter_file, dos_2 };

// The records that the long parameter file has beyond the sample's, in the
// record writer's form, with `version` as the second "ekdosi" value.
inline std::string more_records(const std::string& version) {
    std::string records;
    for (int i = 0; i < 60; ++i)
        records += "\"setting" + std::to_string(i) + "\",\"" + std::to_string(i) +
                   "\",\"a setting of the suite\"\r\n";
    return records + "\"ekdosi\",\"" + version + "\",\"the version again\"\r\n";
}

inline void prepare_run(sim::Machine& machine, RunKind kind) {
    load_sample_suite(machine);
    if (kind == RunKind::printer_echo)
        machine.keyboard_controller().type_before_check(1, *sim::keys::named("ctrl+prtsc"));
    if (kind == RunKind::dos_2) machine.set_dos_version(2, 10);
    if (kind == RunKind::long_parameter_file)
        machine.fs().write_file(parameter_file,
                                *machine.fs().read_file(parameter_file) + more_records("4.00"));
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

// A host tree as the files of drive C: "C:\SUITE\PATH.DAT" -> bytes.
inline Files files_of_tree(const std::filesystem::path& root) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().filename() == ".gitkeep") continue;
        std::string name = "C:";
        for (const auto& part : std::filesystem::relative(entry.path(), root))
            name += "\\" + part.string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[name] = bytes.str();
    }
    return files;
}

// Drive C before the run and after a whole run, as the sample suite's trees
// give them: the program's own file is there before and gone after.
struct Expectation {
    Files start;
    Files end;
};

inline Expectation expectation(RunKind kind) {
    const std::filesystem::path tests = source_dir / "tests";
    Expectation expected{files_of_tree(tests / "sample-suite"),
                         files_of_tree(tests / "scenarios" / "sample_suite" / "expected")};
    expected.start[own_file] = own_file_bytes;
    if (kind == RunKind::long_parameter_file) {
        // Every "ekdosi" gets the new version, 4.10 in _TMP\VORNIVRS.TMP;
        // the appended record stays the last.
        std::string& end = expected.end.at(parameter_file);
        EXPECT_TRUE(end.ends_with(appended_record));
        end.insert(end.size() - appended_record.size(), more_records("4.10"));
        expected.start.at(parameter_file) += more_records("4.00");
    }
    return expected;
}

enum class EndingKind : uint8_t {
    hand_off,    // the main program was started in the program's place
    report,      // failure report line, key prompt (on the console), exit code 255
    text_alone,  // a memory message without location or prompt
    loader_exit, // the hand-off's last phase ended the process itself
    break_stop,  // "*Break*", key prompt, exit code 0
    power_cut,   // the machine stopped dead
    other,
};

struct Ending {
    EndingKind kind = EndingKind::other;
    std::string message; // the report's or the lone text, or the loader's "R6005"
    int exit_code = -1;
    friend bool operator==(const Ending&, const Ending&) = default;
};

// The failure stop's ending: the report line, the key prompt, exit code 255.
inline Ending report(const char* text) {
    return {EndingKind::report, text, 255};
}

inline bool main_program_started(const sim::Machine& machine) {
    for (const sim::ProgramStart& start : const_cast<sim::Machine&>(machine).programs().starts())
        if (start.in_place && start.name == main_program) return true;
    return false;
}

// Reads how the run ended from the console, the exit code and the starts.
inline Ending ending_of(const sim::Machine& machine, const sim::RunResult& result) {
    const std::string& console = result.console;
    Ending ending{EndingKind::other, "", result.exit_code};
    static const std::regex report(
        "\r\n([^\r\n]+) in line No line number in module VORNI040 at address "
        "[0-9A-F]{4}:[0-9A-F]{4}\r\n(\r\nHit any key to return to system\r\n)?$");
    static const std::regex lone_text("\r\n(DOS memory-arena error|Far heap corrupt|Out of "
                                      "memory)\r\n$");
    static const std::regex loader("\r\nrun-time error (R600[567])\r\n- [a-z ]+ on exec\r\n$");
    std::smatch match;
    if (result.power_cut)
        ending.kind = EndingKind::power_cut;
    else if (main_program_started(machine))
        ending.kind = EndingKind::hand_off;
    else if (std::regex_search(console, match, report))
        ending = {EndingKind::report, match[1], result.exit_code};
    else if (console.ends_with("*Break*\r\nHit any key to return to system\r\n"))
        ending.kind = EndingKind::break_stop;
    else if (std::regex_search(console, match, lone_text))
        ending = {EndingKind::text_alone, match[1], result.exit_code};
    else if (std::regex_search(console, match, loader))
        ending = {EndingKind::loader_exit, match[1], result.exit_code};
    else if (result.exit_code == 7 || result.exit_code == 8)
        ending.kind = EndingKind::loader_exit;
    return ending;
}

// The steps of the sample suite's upgrade whose work shows on disk, in
// their order: the four command lines of the module's install, the append
// of "diahir", the version read, the rewrite of the parameter file through
// its copy (the copy written, the old file deleted, the copy renamed), the
// lookup of "diefth", the archive purge, the self-removal and the hand-off.
// Before the first of them (screen, fade, locations) nothing on disk changes.
enum class Step : uint8_t {
    start,
    copy_program,
    copy_object,
    delete_program,
    delete_object,
    append,
    version,
    rewrite,
    delete_old,
    rename,
    lookup,
    purge,
    self_removal,
    hand_off,
};

// The DOS call with which each step begins, as the trace shows it: the
// command lines as the install and clean-up steps build them from the
// sample's base path and "diefth" value, and the opens, search and rename
// of the files they name.
struct StepMark {
    Step step;
    const char* call;
};

inline const StepMark step_marks[] = {
    {Step::copy_program, "tail '/C copy C:\\SUITE\\_tmp\\morvak02.exe C:\\SUITE'"},
    {Step::copy_object, "tail '/C copy C:\\SUITE\\_tmp\\morvak02.obj C:\\SUITE'"},
    {Step::delete_program, "tail '/C del C:\\SUITE\\_tmp\\morvak02.exe'"},
    {Step::delete_object, "tail '/C del C:\\SUITE\\_tmp\\morvak02.obj'"},
    {Step::append, "open 'C:\\SUITE\\_DAT\\STELMIDA.DAT' read-write"},
    {Step::version, "open 'C:\\SUITE\\_TMP\\VORNIVRS.TMP' read ->"},
    {Step::rewrite, "open 'C:\\SUITE\\_DAT\\STELMIDA.DAT' read ->"},
    {Step::delete_old, "find first 'C:\\SUITE\\_DAT\\STELMIDA.DAT'"},
    {Step::rename, "rename 'C:\\SUITE\\_TMP\\STELMIDA.TMP' to 'C:\\SUITE\\_DAT\\STELMIDA.DAT'"},
    {Step::lookup, "open 'C:\\SUITE\\_DAT\\STELMIDA.DAT' read ->"},
    {Step::purge, "tail '/C del C:\\DOWN\\???.zip'"},
    {Step::self_removal, "tail '/C del vorni*.*'"},
    {Step::hand_off, "open 'C:\\SUITE\\TOVRIKAN.EXE' read ->"},
};

// The last step that the first `lines` lines of a run's trace began: each
// line can only begin a step after the one reached so far.
inline Step step_reached(const std::vector<std::string>& trace, size_t lines = std::string::npos) {
    Step reached = Step::start;
    for (size_t i = 0; i < trace.size() && i < lines; ++i)
        for (const StepMark& mark : step_marks)
            if (mark.step > reached && trace[i].find(mark.call) != std::string::npos) {
                reached = mark.step;
                break;
            }
    return reached;
}

// The forms in which a file of the suite may be found.
enum class Form : uint8_t {
    absent,
    as_at_start,
    as_at_end,
    start_and_part_of_record, // the append under way: part of its 66 bytes
    start_and_record,         // the append done
    part_of_new_file,         // the rewrite copy growing: any first part of the new file
    new_file,                 // the rewrite copy complete: the parameter file as at the end
};

// One form that a file may have, during the steps from `from` to `to`; a
// state `when_disk_fills` is allowed only when the disk may fill, one with
// `left_out` only when the check of that staged file failed, so that the
// run went on without the file's copy and delete lines.
struct FileState {
    Form form;
    Step from;
    Step to;
    bool when_disk_fills = false;
    const char* left_out = nullptr;
};

struct FileRule {
    std::string name;
    std::vector<FileState> states;
};

// What each file of the suite may be at each step, as the failure tables
// say for a run stopped there: a step's own file is as before or as after
// it (or part-way, where the table says a file may be incomplete), the
// files of the steps before it are as after them, those of the steps after
// it as before them. A copy that the command interpreter cannot finish
// for lack of room leaves no file and the run goes on.
inline const char* const staged_program = "C:\\SUITE\\_TMP\\MORVAK02.EXE";
inline const char* const staged_object = "C:\\SUITE\\_TMP\\MORVAK02.OBJ";
inline const FileRule file_rules[] = {
    {"C:\\SUITE\\PATH.DAT", {{Form::as_at_start, Step::start, Step::hand_off}}},
    {"C:\\SUITE\\TOVRIKAN.EXE", {{Form::as_at_start, Step::start, Step::hand_off}}},
    {"C:\\SUITE\\_TMP\\VORNIVRS.TMP", {{Form::as_at_start, Step::start, Step::hand_off}}},
    {"C:\\DOWN\\U401.ZIP", {{Form::as_at_start, Step::start, Step::hand_off}}},
    {"C:\\SUITE\\MORVAK02.EXE",
     {{Form::absent, Step::start, Step::copy_program},
      {Form::as_at_end, Step::copy_program, Step::hand_off},
      {Form::absent, Step::copy_program, Step::hand_off, true},
      {Form::absent, Step::start, Step::hand_off, false, staged_program}}},
    {"C:\\SUITE\\MORVAK02.OBJ",
     {{Form::absent, Step::start, Step::copy_object},
      {Form::as_at_end, Step::copy_object, Step::hand_off},
      {Form::absent, Step::copy_object, Step::hand_off, true},
      {Form::absent, Step::start, Step::hand_off, false, staged_object}}},
    {staged_program,
     {{Form::as_at_start, Step::start, Step::delete_program},
      {Form::absent, Step::delete_program, Step::hand_off},
      {Form::as_at_start, Step::start, Step::hand_off, false, staged_program}}},
    {staged_object,
     {{Form::as_at_start, Step::start, Step::delete_object},
      {Form::absent, Step::delete_object, Step::hand_off},
      {Form::as_at_start, Step::start, Step::hand_off, false, staged_object}}},
    {parameter_file,
     {{Form::as_at_start, Step::start, Step::append},
      {Form::start_and_part_of_record, Step::append, Step::append},
      {Form::start_and_record, Step::append, Step::delete_old},
      {Form::absent, Step::delete_old, Step::rename},
      {Form::as_at_end, Step::rename, Step::hand_off}}},
    {rewrite_copy,
     {{Form::absent, Step::start, Step::rewrite},
      {Form::part_of_new_file, Step::rewrite, Step::rewrite},
      {Form::new_file, Step::rewrite, Step::rename},
      {Form::absent, Step::rename, Step::hand_off}}},
    {"C:\\DOWN\\A01.ZIP",
     {{Form::as_at_start, Step::start, Step::purge}, {Form::absent, Step::purge, Step::hand_off}}},
    {"C:\\DOWN\\B02.ZIP",
     {{Form::as_at_start, Step::start, Step::purge}, {Form::absent, Step::purge, Step::hand_off}}},
    {own_file,
     {{Form::as_at_start, Step::start, Step::self_removal},
      {Form::absent, Step::self_removal, Step::hand_off}}},
};

inline bool has_form(Form form, const std::optional<std::string>& bytes, const std::string& name,
                     const Expectation& expected) {
    const auto at = [](const Files& files, const std::string& name) -> std::optional<std::string> {
        auto found = files.find(name);
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
    const std::string start = at(expected.start, name).value_or("");
    const std::string new_file = expected.end.at(parameter_file);
    switch (form) {
    case Form::absent: return !bytes;
    case Form::as_at_start: return bytes == at(expected.start, name);
    case Form::as_at_end: return bytes == at(expected.end, name);
    case Form::start_and_part_of_record:
        return bytes && bytes->size() > start.size() &&
               bytes->size() < start.size() + appended_record.size() &&
               (start + appended_record).starts_with(*bytes);
    case Form::start_and_record: return bytes == start + appended_record;
    case Form::part_of_new_file: return bytes && new_file.starts_with(*bytes);
    case Form::new_file: return bytes == new_file;
    }
    return false;
}

// The first file in which `left` differs from `wanted`, or an empty text.
inline std::string difference(const Files& wanted, const Files& left) {
    for (const auto& [name, bytes] : wanted) {
        auto found = left.find(name);
        if (found == left.end()) return name + " is missing";
        if (found->second != bytes) return name + " differs";
    }
    for (const auto& [name, bytes] : left)
        if (!wanted.count(name)) return name + " is there too";
    return {};
}

// The tree a whole run leaves when the checks of the staged files
// `left_out` failed: those still staged and not installed.
inline Files end_leaving_staged(const Expectation& expected,
                                const std::vector<std::string>& left_out) {
    Files end = expected.end;
    for (const std::string& staged : left_out) {
        end[staged] = expected.start.at(staged);
        end.erase("C:\\SUITE" + staged.substr(staged.rfind('\\')));
    }
    return end;
}

// What may be so besides the plain run: the disk had a limit, or the checks
// of these staged files (their full names) failed.
struct Leeway {
    bool disk_may_fill = false;
    std::vector<std::string> left_out;
};

// What is wrong with the files a run left, having reached `step`, or an
// empty text.
inline std::string wrong_in_files(const Expectation& expected, const Files& left, Step step,
                                  const Leeway& leeway = {}) {
    for (const auto& [name, bytes] : left) {
        bool known = false;
        for (const FileRule& rule : file_rules) known = known || rule.name == name;
        if (!known) return "a file that no step makes: " + name;
    }
    for (const FileRule& rule : file_rules) {
        auto found = left.find(rule.name);
        const std::optional<std::string> bytes =
            found == left.end() ? std::nullopt : std::optional(found->second);
        bool allowed = false;
        for (const FileState& state : rule.states)
            allowed = allowed ||
                      (state.from <= step && step <= state.to &&
                       (leeway.disk_may_fill || !state.when_disk_fills) &&
                       (!state.left_out || std::find(leeway.left_out.begin(), leeway.left_out.end(),
                                                     state.left_out) != leeway.left_out.end()) &&
                       has_form(state.form, bytes, rule.name, expected));
        if (!allowed)
            return rule.name + (bytes ? " is in no state allowed" : " is missing") + " at step " +
                   std::to_string(int(step));
    }
    // Every record of the parameter file is still whole somewhere.
    if (!left.count(parameter_file) &&
        !has_form(Form::new_file,
                  left.count(rewrite_copy) ? std::optional(left.at(rewrite_copy)) : std::nullopt,
                  rewrite_copy, expected))
        return "the parameter file is gone and its copy is not complete";
    return {};
}

// The plain run of the whole upgrade, made once per sweep for the list of
// DOS calls that it fails in turn and the action checks it breaks before;
// it must itself end in the hand-off with drive C as the expected tree.
struct DryRun {
    std::vector<sim::ServiceId> calls;
    std::vector<std::string> trace;
    unsigned checks = 0;
};

inline DryRun dry_run(RunKind kind, const Expectation& expected) {
    sim::Machine machine;
    prepare_run(machine, kind);
    const sim::RunResult result = machine.run();
    EXPECT_EQ(ending_of(machine, result), (Ending{EndingKind::hand_off, "", 0})) << result.console;
    EXPECT_EQ(difference(expected.end, files_on_c(machine.fs())), "");
    DryRun dry{machine.faults().calls_made(), machine.trace().lines(),
               machine.keyboard_controller().check_points()};
    EXPECT_EQ(dry.calls.size(), dry.trace.size());
    return dry;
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

} // namespace vorni::test::sweep
