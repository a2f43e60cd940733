#pragma once
// The programs the simulated PC can run. It runs no machine code: a
// program is a host function, found by the full DOS name it is started
// under, or by a stand-in tag inside its file ("VORNI-STAND-IN:" and a name
// up to a byte below 21h), which lets the same file serve the simulated PC
// and a real DOS. The built-in command interpreter is Z:\COMMAND.COM, as on
// DOSBox.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorni::sim {

class Machine;

// What a started program is given.
struct ProgramStart {
    std::string name;                      // full DOS name, upper case
    std::string tail;                      // the command tail's characters, no length byte, no CR
    std::vector<std::string> environment;  // its strings, "NAME=VALUE"
    std::array<uint8_t, 16> first_block{}; // the default FCBs at 5Ch and 6Ch
    std::array<uint8_t, 16> second_block{};
    uint16_t entry_ax = 0;        // AL, AH: FFh for an invalid drive in the FCBs
    uint16_t free_paragraphs = 0; // the memory it got
    bool memory_image = false;    // no "MZ" header: started at 0100h of its PSP
    bool in_place = false;        // loaded over its parent's process (the hand-off)
    std::string image;            // the bytes of the file it was loaded from
};

// Runs the program and gives its exit code.
using RegisteredProgram = std::function<uint8_t(Machine&, const ProgramStart&)>;

inline constexpr std::string_view stand_in_tag = "VORNI-STAND-IN:";
inline constexpr std::string_view interpreter_name = "Z:\\COMMAND.COM";

class ProgramRegistry {
  public:
    // Holds the built-in command interpreter and the stand-in main program
    // ("MAINPROB" tag); see stand_in_programs.h.
    ProgramRegistry();

    // `full_name` as DOS names it ("C:\SUITE\TOVRIKAN.EXE"); replaces an
    // earlier one, so a test can put its own interpreter in.
    void add(std::string_view full_name, RegisteredProgram program);
    void add_tag(std::string_view tag, RegisteredProgram program);
    // The program for a name, else for the tag inside `file_bytes`.
    const RegisteredProgram* find(std::string_view full_name,
                                  std::optional<std::string_view> file_bytes) const;

    // Every start so far, in order: what each program was given.
    const std::vector<ProgramStart>& starts() const { return starts_; }
    void record_start(const ProgramStart& start) { starts_.push_back(start); }
    void forget_starts() { starts_.clear(); }

  private:
    std::map<std::string, RegisteredProgram, std::less<>> by_name_;
    std::map<std::string, RegisteredProgram, std::less<>> by_tag_;
    std::vector<ProgramStart> starts_;
};

} // namespace vorni::sim
