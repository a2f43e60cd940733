#pragma once
// The simulated PC: one object per test case or tool run (at most one alive
// at a time), reached by the backend functions through Machine::current().
// It is a thin facade over its parts: the disks, the handle table, the
// memory arena, the interrupt vectors, the keyboard, the faults and the
// trace. run() starts the program with a fresh process and comes back with
// its exit code when it ends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/sim/faults.h"
#include "platform/sim/handles.h"
#include "platform/sim/hardware/clock.h"
#include "platform/sim/hardware/file_system.h"
#include "platform/sim/hardware/key_buffer.h"
#include "platform/sim/hardware/keyboard_controller.h"
#include "platform/sim/hardware/printer.h"
#include "platform/sim/hardware/vga.h"
#include "platform/sim/memory_arena.h"
#include "platform/sim/program_registry.h"
#include "platform/sim/trace.h"

namespace vorni::sim {

struct RunResult {
    int exit_code = -1;     // the process's exit code; -1 when it never ended
    std::string console;    // every byte written to the console (stdout when it is the console)
    bool power_cut = false; // the machine stopped dead (Faults::cut_power_after)
    // Handles beyond the five standard ones still open when the process
    // ended (DOS closes them then).
    size_t handles_left_open = 0;
};

// One search begun by find-first, which find-next continues.
struct FindSearch {
    std::string directory; // "C:\SUITE", canonical
    std::string pattern;   // 8.3 form with wildcards
    uint16_t attributes = 0;
};

// Thrown by the end of the process (INT 21h AH=4Ch); the runner catches it.
struct ProcessEnd {
    uint8_t exit_code = 0;
};

class Machine {
  public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine alive now; calling it with none alive is a bug (throws).
    static Machine& current();

    // --- set-up -----------------------------------------------------------
    FileSystem& fs() { return fs_; }
    // Loads a host directory tree as a drive (HostTree::load and install;
    // throws HostTreeRefusal for a tree it cannot take).
    void mount(char drive, const std::filesystem::path& host_dir);
    void set_current_drive(char drive);
    void set_current_directory(char drive, std::string_view dos_dir); // "\\SUITE"
    void set_dos_version(uint8_t major, uint8_t minor);               // default 5.0
    void set_environment(std::vector<std::string> strings);           // "NAME=VALUE"
    // As DOS's SET: "NAME=VALUE" replaces NAME's string or is added last;
    // "NAME=" removes it.
    void set_environment_string(std::string_view name_value);
    // The characters of the program's command tail (PSP:80h), e.g. " /X".
    void set_command_tail(std::string tail) { command_tail_ = std::move(tail); }
    const std::string& command_tail() const { return command_tail_; }
    // The programs it can start: the command interpreter, stand-ins, tests' own.
    ProgramRegistry& programs() { return programs_; }
    // Standard output goes to this file (created, as DOS's "> NAME" does);
    // the name is relative to the current drive and directory unless full.
    void redirect_stdout(std::string_view dos_name);
    // Standard input comes from this existing file.
    void redirect_stdin(std::string_view dos_name);
    // Keys pressed while the program waits for a key, one per wait. Keys
    // typed before it waits go to key_buffer().type_ahead(): the wait's flush
    // discards them, so they never answer it.
    void queue_keys(std::string_view keys);
    // Conventional memory ends below this segment (default A000h, 640 KB).
    void set_memory_top(Segment top);
    Faults& faults() { return faults_; }
    Trace& trace() { return trace_; }

    // --- running ----------------------------------------------------------
    // Clears the program's state, calls vorni::program_main() and catches
    // the process end (or the power cut).
    RunResult run();
    // The same with `program` standing in for program_main, so tests can run
    // one layer of the logic as the whole process. A program that returns
    // gives exit code -1.
    RunResult run_function(const std::function<void()>& program);
    // Forgets what the runs so far left to inspect (console, trace, call
    // counts, action checks, searches, program starts), puts the cursor home
    // and gives the process its five standard handles back, so that one
    // machine runs short pieces of the logic one after another at the cost
    // of a few clears instead of a new machine, as a fuzzer's fixture does.
    // Drives, files, vectors and settings stay.
    void forget_runs();

    // --- what tests inspect afterwards --------------------------------------
    const std::string& console() const { return console_; }
    FarPointer vector(uint8_t number) const { return vectors_[number]; }
    void set_vector(uint8_t number, FarPointer handler) { vectors_[number] = handler; }
    // The vector as DOS had it when the machine started.
    static FarPointer default_vector(uint8_t number);
    bool ctrl_break_checking() const { return ctrl_break_checking_; }
    void set_ctrl_break_checking(bool on) { ctrl_break_checking_ = on; }
    MemoryArena& memory() { return memory_; }
    Handles& handles() { return handles_; }
    // The BIOS keyboard buffer and the keys pressed at the program's waits.
    KeyBuffer& key_buffer() { return key_buffer_; }
    // The keyboard hardware: scan codes on a script, shift flags, BIOS answers.
    KeyboardController& keyboard_controller() { return keyboard_controller_; }
    Printer& printer() { return printer_; }
    Vga& vga() { return vga_; }
    Clock& clock() { return clock_; }
    unsigned key_waits() const { return key_buffer_.waits(); }
    unsigned disk_resets() const { return disk_resets_; }
    // Set while the program answers critical errors with Fail.
    bool critical_errors_failed() const { return critical_errors_failed_; }
    void set_critical_errors_failed(bool on) { critical_errors_failed_ = on; }
    DosVersion dos_version() const { return version_; }
    const std::vector<std::string>& environment() const { return environment_; }
    // The value of NAME in the environment, or nothing.
    std::optional<std::string> environment_value(std::string_view name) const;

    // --- for the backend ------------------------------------------------------
    // Console output also goes to the screen, at the cursor, as DOS draws
    // it: its console driver hands each byte to the BIOS teletype (INT 10h
    // AH=0Eh) with BX = 0007h, so a graphics mode draws it in colour 7.
    void append_console(uint8_t byte) {
        console_.push_back(char(byte));
        constexpr uint8_t dos_console_colour = 7;
        vga_.teletype(byte, dos_console_colour);
    }
    // Keeps a search for find-next; the number goes into the find data.
    uint16_t add_search(FindSearch search);
    const FindSearch* search(uint16_t number) const;
    // What DOS does when the process ends: closes its handles and puts back
    // the vectors 22h to 24h the process started with.
    void end_process();
    ExtendedError& last_error() { return last_error_; }
    void count_disk_reset() { ++disk_resets_; }

  private:
    RunResult run_process(const std::function<void()>& program);

    FileSystem fs_;
    Handles handles_;
    MemoryArena memory_;
    KeyBuffer key_buffer_;
    KeyboardController keyboard_controller_;
    Printer printer_;
    Vga vga_;
    Clock clock_;
    ProgramRegistry programs_;
    std::string command_tail_;
    Faults faults_;
    Trace trace_;
    std::array<FarPointer, 256> vectors_{};
    std::array<FarPointer, 3> vectors_at_start_{}; // 22h to 24h, which DOS puts back at the end
    DosVersion version_{5, 0};
    bool ctrl_break_checking_ = false;
    // As DOSBox starts its shell: the built-in interpreter is Z:\COMMAND.COM.
    std::vector<std::string> environment_{"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM"};
    std::vector<FindSearch> searches_;
    std::string console_;
    ExtendedError last_error_{};
    unsigned disk_resets_ = 0;
    bool critical_errors_failed_ = false;
};

} // namespace vorni::sim
