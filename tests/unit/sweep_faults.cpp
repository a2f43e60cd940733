// The fault sweep: the sample suite's whole upgrade, run once per DOS call
// of it and per error that fits that call, with that one call failing. Each
// run must end as the failure table says for that error (or go on where the
// program is meant to go on), with its exit code, and leave the suite in a
// state that a stopped run may leave, no record of the parameter file lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "tests/unit/sweep_support.h"

namespace vorni::test::sweep {
namespace {

using sim::ServiceId;

Ending alone(const char* text, int exit_code) {
    return {EndingKind::text_alone, text, exit_code};
}
Ending loader(const char* code) {
    return {EndingKind::loader_exit, code, 255};
}
Ending loader_code(int exit_code) {
    return {EndingKind::loader_exit, "", exit_code};
}
const Ending went_on{EndingKind::hand_off, "", 0};

// A DOS error that fits a call, and the endings that it may have there. The
// errors that fit a call are those of the first rows (one after another)
// whose service is the call's and whose `where` is part of the call's
// description (its trace line and file).
struct ErrorRow {
    ServiceId service;
    const char* where; // "" for every call of the service
    DosError error;
    std::optional<DosError> extended;
    std::vector<Ending> endings;
    bool leaves_staged_file = false; // the run goes on with the file's lines left out
};

const ErrorRow error_rows[] = {
    // The printer of printer echo.
    {ServiceId::open, "'LPT1'", DosError::file_not_found, {}, {report("Device unavailable")}},
    {ServiceId::open, "'LPT1'", DosError::path_not_found, {}, {report("Device unavailable")}},
    {ServiceId::open, "'LPT1'", DosError::too_many_open_files, {}, {report("Device unavailable")}},
    {ServiceId::open, "'LPT1'", DosError::access_denied, {}, {report("Device unavailable")}},
    {ServiceId::device_info,
     "'LPT1'",
     DosError::invalid_handle,
     {},
     {report("Device unavailable")}},
    {ServiceId::write,
     "'LPT1'",
     DosError::access_denied,
     {},
     {report("Device unavailable"), report("Device I/O error")}},
    {ServiceId::write,
     "'LPT1'",
     DosError::invalid_handle,
     {},
     {report("Device unavailable"), report("Device I/O error")}},
    // DOS closes the printer at the end in any case; its close at the
    // hand-off is not looked at.
    {ServiceId::close, "'LPT1'", DosError::invalid_handle, {}, {went_on}},
    // The main program, checked by the hand-off.
    {ServiceId::open, "TOVRIKAN", DosError::file_not_found, {}, {report("File not found")}},
    {ServiceId::open, "TOVRIKAN", DosError::path_not_found, {}, {report("File not found")}},
    {ServiceId::open, "TOVRIKAN", DosError::too_many_open_files, {}, {report("Too many files")}},
    {ServiceId::open, "TOVRIKAN", DosError::access_denied, {}, {report("Path/File access error")}},
    {ServiceId::device_info, "TOVRIKAN", DosError::invalid_handle, {}, {report("Bad file mode")}},
    {ServiceId::read, "TOVRIKAN", DosError::access_denied, {}, {report("Path/File access error")}},
    {ServiceId::read, "TOVRIKAN", DosError::invalid_handle, {}, {report("File not found")}},
    {ServiceId::seek, "TOVRIKAN", DosError::invalid_handle, {}, {report("File not found")}},
    // Its close comes after all was read: the hand-off does not look at it.
    {ServiceId::close, "TOVRIKAN", DosError::invalid_handle, {}, {went_on}},
    // Its question for the largest block: "not enough memory" is the usual
    // answer, so only a damaged chain is a fault there.
    {ServiceId::allocate, "", DosError::arena_trashed, {}, {loader_code(7)}},
    {ServiceId::execute, "AL=03h", DosError::invalid_function, {}, {loader("R6006")}},
    {ServiceId::execute, "AL=03h", DosError::file_not_found, {}, {loader("R6005")}},
    {ServiceId::execute, "AL=03h", DosError::not_enough_memory, {}, {loader("R6005")}},
    {ServiceId::execute, "AL=03h", DosError::bad_environment, {}, {loader("R6007")}},
    {ServiceId::execute, "AL=03h", DosError::bad_format, {}, {loader("R6006")}},
    // The text files, by the mode of their open. A write open that finds
    // no file creates one: "no such file" only fits a file opened to read.
    // An append open refused access retries write-only, which succeeds.
    {ServiceId::open, " read ->", DosError::file_not_found, {}, {report("File not found")}},
    {ServiceId::open, " read ->", DosError::path_not_found, {}, {report("Path not found")}},
    {ServiceId::open, " read ->", DosError::too_many_open_files, {}, {report("Too many files")}},
    {ServiceId::open, " read ->", DosError::access_denied, {}, {report("Path/File access error")}},
    {ServiceId::open,
     " read ->",
     DosError::access_denied,
     DosError::sharing_violation,
     {report("Permission denied")}},
    {ServiceId::open, " read ->", DosError::invalid_access, {}, {report("File not found")}},
    {ServiceId::open, " write ->", DosError::path_not_found, {}, {report("Path not found")}},
    {ServiceId::open, " write ->", DosError::too_many_open_files, {}, {report("Too many files")}},
    {ServiceId::open, " write ->", DosError::access_denied, {}, {report("Path/File access error")}},
    {ServiceId::open,
     " write ->",
     DosError::access_denied,
     DosError::sharing_violation,
     {report("Permission denied")}},
    {ServiceId::open, " write ->", DosError::invalid_access, {}, {report("Too many files")}},
    {ServiceId::open, " read-write ->", DosError::path_not_found, {}, {report("Path not found")}},
    {ServiceId::open,
     " read-write ->",
     DosError::too_many_open_files,
     {},
     {report("Too many files")}},
    {ServiceId::open,
     " read-write ->",
     DosError::access_denied,
     {},
     {report("Path/File access error")}},
    {ServiceId::open,
     " read-write ->",
     DosError::access_denied,
     DosError::sharing_violation,
     {report("Path/File access error")}},
    {ServiceId::open,
     " read-write ->",
     DosError::invalid_access,
     {},
     {report("Path/File access error")}},
    {ServiceId::create, "", DosError::path_not_found, {}, {report("Too many files")}},
    {ServiceId::create, "", DosError::too_many_open_files, {}, {report("Too many files")}},
    {ServiceId::create, "", DosError::access_denied, {}, {report("Path/File access error")}},
    // FreeDOS's answer when the directory cannot grow on a full disk.
    {ServiceId::create, "", DosError::disk_full, {}, {report("Too many files")}},
    {ServiceId::create,
     "",
     DosError::access_denied,
     DosError::cannot_make,
     {report("Too many files")}},
    {ServiceId::close, "", DosError::invalid_handle, {}, {report("Path/File access error")}},
    {ServiceId::read, "", DosError::access_denied, {}, {report("Path/File access error")}},
    {ServiceId::read,
     "",
     DosError::access_denied,
     DosError::lock_violation,
     {report("Permission denied")}},
    {ServiceId::read, "", DosError::invalid_handle, {}, {report("Path/File access error")}},
    {ServiceId::write, "", DosError::access_denied, {}, {report("Path/File access error")}},
    {ServiceId::write,
     "",
     DosError::access_denied,
     DosError::lock_violation,
     {report("Permission denied")}},
    {ServiceId::write, "", DosError::invalid_handle, {}, {report("Path/File access error")}},
    {ServiceId::seek, "", DosError::invalid_handle, {}, {report("Path/File access error")}},
    {ServiceId::free_space, "", DosError::invalid_drive, {}, {report("Device unavailable")}},
    {ServiceId::current_directory, "", DosError::invalid_drive, {}, {report("Device unavailable")}},
    // The check of a staged module file before its first line: a file DOS
    // does not find keeps its copy and delete lines out, and the run goes on.
    {ServiceId::find_first, "_tmp\\morvak02.", DosError::file_not_found, {}, {went_on}, true},
    {ServiceId::find_first, "_tmp\\morvak02.", DosError::path_not_found, {}, {went_on}, true},
    {ServiceId::find_first, "_tmp\\morvak02.", DosError::no_more_files, {}, {went_on}, true},
    // delete_file and rename_file of the rewrite.
    {ServiceId::find_first, "", DosError::file_not_found, {}, {report("File not found")}},
    {ServiceId::find_first, "", DosError::path_not_found, {}, {report("File not found")}},
    {ServiceId::find_first, "", DosError::no_more_files, {}, {report("File not found")}},
    // The one file was deleted already; "no more" ends the search as usual.
    {ServiceId::find_next, "", DosError::no_more_files, {}, {went_on}},
    {ServiceId::delete_file, "", DosError::file_not_found, {}, {report("File not found")}},
    {ServiceId::delete_file, "", DosError::access_denied, {}, {report("Path/File access error")}},
    {ServiceId::rename, "", DosError::file_not_found, {}, {report("File not found")}},
    {ServiceId::rename, "", DosError::path_not_found, {}, {report("Path not found")}},
    {ServiceId::rename, "", DosError::access_denied, {}, {report("File already exists")}},
    {ServiceId::rename, "", DosError::not_same_device, {}, {report("Rename across disks")}},
    {ServiceId::rename, "", DosError::invalid_access, {}, {report("Illegal function call")}},
    // The console test of start-up: a handle DOS says nothing about is not
    // the console, and the run goes on without the key prompt.
    {ServiceId::device_info, "", DosError::invalid_handle, {}, {went_on}},
    // Start-up's memory: the program ends there with exit code 0.
    {ServiceId::resize,
     "to 1000h",
     DosError::arena_trashed,
     {},
     {alone("DOS memory-arena error", 0)}},
    {ServiceId::resize,
     "to 1000h",
     DosError::not_enough_memory,
     {},
     {alone("Out of memory", 0), alone("DOS memory-arena error", 0)}},
    {ServiceId::resize,
     "to FFFFh",
     DosError::arena_trashed,
     {},
     {alone("DOS memory-arena error", 0)}},
    {ServiceId::resize,
     "to FFFFh",
     DosError::not_enough_memory,
     {},
     {alone("DOS memory-arena error", 0)}},
    // Start-up's grant of the size offered, and the memory given back and
    // taken back around each command and at the hand-off. DOS offering no
    // more than the program holds leaves it as it is.
    {ServiceId::resize,
     "",
     DosError::arena_trashed,
     {},
     {alone("DOS memory-arena error", 255), alone("DOS memory-arena error", 0)}},
    {ServiceId::resize,
     "",
     DosError::not_enough_memory,
     {},
     {alone("Far heap corrupt", 255), alone("DOS memory-arena error", 0), report("Out of memory"),
      went_on}},
    {ServiceId::resize,
     "",
     DosError::invalid_block,
     {},
     {alone("Far heap corrupt", 255), alone("DOS memory-arena error", 0)}},
    // The command interpreter's start.
    {ServiceId::execute, "", DosError::file_not_found, {}, {report("Illegal function call")}},
    {ServiceId::execute, "", DosError::path_not_found, {}, {report("Illegal function call")}},
    {ServiceId::execute, "", DosError::access_denied, {}, {report("Illegal function call")}},
    {ServiceId::execute, "", DosError::not_enough_memory, {}, {report("Out of memory")}},
    {ServiceId::execute, "", DosError::bad_environment, {}, {report("Illegal function call")}},
    {ServiceId::execute, "", DosError::bad_format, {}, {report("Illegal function call")}},
};

// The critical errors that fit a call: a disk's when it reads or writes a
// disk, the printer's on LPT1; the first row that applies gives them all.
// Each has one message, whatever the call.
struct CriticalRow {
    ServiceId service;
    const char* where;
    std::vector<uint8_t> codes;
    bool character_device;
};

constexpr uint8_t critical_sector_not_found = 0x08;
constexpr uint8_t critical_read_fault = 0x0B;

const std::vector<uint8_t> disk_reading = {critical_unknown_unit,  critical_not_ready,
                                           critical_unknown_media, critical_sector_not_found,
                                           critical_read_fault,    critical_general_failure};
const std::vector<uint8_t> disk_reading_shared = {
    critical_unknown_unit,     critical_not_ready,  critical_unknown_media,
    critical_sector_not_found, critical_read_fault, critical_general_failure,
    critical_sharing_violation};
const std::vector<uint8_t> disk_writing = {critical_write_protect,    critical_unknown_unit,
                                           critical_not_ready,        critical_write_fault,
                                           critical_sector_not_found, critical_general_failure};
const std::vector<uint8_t> printer = {critical_not_ready, critical_out_of_paper,
                                      critical_write_fault, critical_general_failure};

const CriticalRow critical_rows[] = {
    {ServiceId::write, "'LPT1'", printer, true},
    {ServiceId::open, "'LPT1'", {}, true},
    {ServiceId::device_info, "", {}, false},
    {ServiceId::open, "", disk_reading_shared, false},
    {ServiceId::read, "", disk_reading_shared, false},
    {ServiceId::find_first, "", disk_reading, false},
    {ServiceId::find_next, "", disk_reading, false},
    {ServiceId::free_space, "", disk_reading, false},
    {ServiceId::create, "", disk_writing, false},
    {ServiceId::write, "", disk_writing, false},
    {ServiceId::close, "", disk_writing, false},
    {ServiceId::delete_file, "", disk_writing, false},
    {ServiceId::rename, "", disk_writing, false},
};

const char* critical_message(CriticalError critical) {
    switch (critical.code) {
    case critical_write_protect:
    case critical_sharing_violation: return "Permission denied";
    case critical_unknown_unit: return "Device unavailable";
    case critical_not_ready: return critical.character_device ? "Device timeout" : "Disk not ready";
    case critical_unknown_media: return "Disk-media error";
    case critical_out_of_paper: return "Out of paper";
    case critical_write_fault: return "Device fault";
    default: return "Device I/O error";
    }
}

struct Injection {
    sim::Fault fault;
    std::vector<Ending> endings;
    Leeway leeway;
};

// The staged files whose checks fail when the check that the call of
// `description` is fails, once or from then on: the program's comes first.
std::vector<std::string> staged_files_left_out(const std::string& description,
                                               sim::FaultRepeat repeat) {
    if (description.find("morvak02.obj'") != std::string::npos) return {staged_object};
    if (repeat == sim::FaultRepeat::once) return {staged_program};
    return {staged_program, staged_object};
}

bool applies(ServiceId service, const char* where, ServiceId call, const std::string& described) {
    return service == call && described.find(where) != std::string::npos;
}

// The endings of the row for the same call and error without an extended
// error: what an error reads as where DOS has no extended error.
const std::vector<Ending>& endings_without_extended(const ErrorRow& row) {
    for (const ErrorRow& plain : error_rows)
        if (plain.service == row.service && std::string_view(plain.where) == row.where &&
            plain.error == row.error && !plain.extended)
            return plain.endings;
    return row.endings;
}

// Every fault that fits call `call` (from 1) of the dry run.
std::vector<Injection> injections_for(const DryRun& dry, const std::vector<std::string>& described,
                                      uint64_t call, bool extended_error_known,
                                      sim::FaultRepeat repeat = sim::FaultRepeat::once) {
    const ServiceId service = dry.calls[call - 1];
    const std::string& description = described[call - 1];
    std::vector<Injection> injections;
    const char* where = nullptr;
    for (const ErrorRow& row : error_rows) {
        if (!applies(row.service, row.where, service, description)) continue;
        if (where && std::string_view(where) != row.where) break;
        where = row.where;
        sim::Fault fault = sim::fault_at_call(dry.calls, call, row.error);
        fault.extended_error = row.extended;
        fault.repeat = repeat;
        injections.push_back(
            {fault,
             row.extended && !extended_error_known ? endings_without_extended(row) : row.endings,
             {.left_out = row.leaves_staged_file ? staged_files_left_out(description, repeat)
                                                 : std::vector<std::string>{}}});
    }
    for (const CriticalRow& row : critical_rows) {
        if (!applies(row.service, row.where, service, description)) continue;
        for (uint8_t code : row.codes) {
            sim::Fault fault = sim::fault_at_call(dry.calls, call, DosError::none);
            fault.critical = CriticalError{code, row.character_device};
            fault.repeat = repeat;
            injections.push_back({fault, {report(critical_message(*fault.critical))}});
        }
        break;
    }
    return injections;
}

std::string describe(const Ending& ending) {
    static const char* const kinds[] = {"hand-off",   "report",    "text alone", "loader exit",
                                        "break stop", "power cut", "other"};
    return std::string(kinds[int(ending.kind)]) + " '" + ending.message + "' exit " +
           std::to_string(ending.exit_code);
}

void sweep_faults(RunKind kind, const char* name) {
    const Expectation expected = expectation(kind);
    const DryRun dry = dry_run(kind, expected);
    const std::vector<std::string> described = described_calls(dry.trace);
    unsigned injected = 0;
    unsigned held = 0;
    unsigned went_on_count = 0;
    for (uint64_t call = 1; call <= dry.calls.size(); ++call) {
        for (const Injection& injection :
             injections_for(dry, described, call, kind != RunKind::dos_2)) {
            sim::Machine machine;
            prepare_run(machine, kind);
            const sim::FaultId fault = machine.faults().add(injection.fault);
            const sim::RunResult result = machine.run();
            const Ending ending = ending_of(machine, result);
            ++injected;
            const std::string what =
                "call " + std::to_string(call) + " (" + described[call - 1] + ") failing with " +
                (injection.fault.critical
                     ? "critical error " + std::to_string(injection.fault.critical->code)
                     : "error " + std::to_string(int(injection.fault.error))) +
                ": " + describe(ending) + ", expected " + describe(injection.endings.front()) +
                "\n" + result.console;
            const bool fired = machine.faults().hits(fault) == 1;
            const bool fitting = std::find(injection.endings.begin(), injection.endings.end(),
                                           ending) != injection.endings.end();
            const Files left = files_on_c(machine.fs());
            const std::string wrong = wrong_in_files(
                expected, left, step_reached(machine.trace().lines()), injection.leeway);
            EXPECT_TRUE(fired) << what;
            EXPECT_TRUE(fitting) << what;
            EXPECT_EQ(wrong, "") << what;
            if (ending.kind == EndingKind::report) EXPECT_EQ(machine.key_waits(), 1u) << what;
            if (ending.kind == EndingKind::hand_off) {
                ++went_on_count;
                EXPECT_EQ(difference(end_leaving_staged(expected, injection.leeway.left_out), left),
                          "")
                    << what;
            }
            held += fired && fitting && wrong.empty();
            if (::testing::Test::HasFailure()) return; // the rest would repeat it
        }
    }
    std::printf("fault sweep, %s run: %zu calls, %u injections, %u held (%u went on to the "
                "main program)\n",
                name, dry.calls.size(), injected, held, went_on_count);
    EXPECT_EQ(held, injected);
}

TEST(FaultSweep, EveryCallOfTheUpgradeFailingWithEachErrorThatFitsIt) {
    sweep_faults(RunKind::plain, "plain");
}

TEST(FaultSweep, EveryCallOfTheUpgradeWithPrinterEchoFailing) {
    sweep_faults(RunKind::printer_echo, "printer echo");
}

TEST(FaultSweep, EveryCallOfTheUpgradeOfALongParameterFileFailing) {
    sweep_faults(RunKind::long_parameter_file, "long parameter file");
}

// Under DOS 2 a sharing or lock violation cannot be told from access denied.
TEST(FaultSweep, EveryCallOfTheUpgradeUnderDos2Failing) {
    sweep_faults(RunKind::dos_2, "DOS 2.10");
}

// Every text of the failure table that a run may end with.
bool is_failure_text(const std::string& text) {
    static const char* const texts[] = {
        "Illegal function call",  "Out of memory",          "Out of string space",
        "Device timeout",         "Device fault",           "Out of paper",
        "File not found",         "Bad file mode",          "File already open",
        "Device I/O error",       "File already exists",    "Disk full",
        "Input past end of file", "Bad file name",          "Too many files",
        "Device unavailable",     "Permission denied",      "Disk not ready",
        "Disk-media error",       "Rename across disks",    "Path/File access error",
        "Path not found",         "DOS memory-arena error", "Far heap corrupt"};
    return std::find(std::begin(texts), std::end(texts), text) != std::end(texts);
}

// The same faults, each failing its call and every later call of the same
// service: the failure stop's close-down then meets the fault again, and
// must still end the run, with one key prompt at most, a failure of the
// table and the files in a state a stopped run may leave.
TEST(FaultSweep, EveryCallOfTheUpgradeFailingFromThenOn) {
    const Expectation expected = expectation(RunKind::printer_echo);
    const DryRun dry = dry_run(RunKind::printer_echo, expected);
    const std::vector<std::string> described = described_calls(dry.trace);
    unsigned injected = 0;
    unsigned held = 0;
    for (uint64_t call = 1; call <= dry.calls.size(); ++call) {
        for (const Injection& injection :
             injections_for(dry, described, call, true, sim::FaultRepeat::from_then_on)) {
            sim::Machine machine;
            prepare_run(machine, RunKind::printer_echo);
            const sim::FaultId fault = machine.faults().add(injection.fault);
            const sim::RunResult result = machine.run();
            const Ending ending = ending_of(machine, result);
            const std::string what = "call " + std::to_string(call) + " (" + described[call - 1] +
                                     ") failing from then on: " + describe(ending) + "\n" +
                                     result.console;
            const bool ended =
                (ending.kind == EndingKind::report && is_failure_text(ending.message)) ||
                ending.kind == EndingKind::text_alone || ending.kind == EndingKind::loader_exit ||
                ending.kind == EndingKind::hand_off;
            const std::string wrong =
                wrong_in_files(expected, files_on_c(machine.fs()),
                               step_reached(machine.trace().lines()), injection.leeway);
            EXPECT_GE(machine.faults().hits(fault), 1u) << what;
            EXPECT_TRUE(ended) << what;
            EXPECT_LE(machine.key_waits(), 1u) << what;
            EXPECT_EQ(wrong, "") << what;
            ++injected;
            held += machine.faults().hits(fault) >= 1 && ended && machine.key_waits() <= 1 &&
                    wrong.empty();
            if (::testing::Test::HasFailure()) return; // the rest would repeat it
        }
    }
    std::printf("fault sweep, faults from then on: %zu calls, %u injections, %u held\n",
                dry.calls.size(), injected, held);
    EXPECT_EQ(held, injected);
}

} // namespace
} // namespace vorni::test::sweep
