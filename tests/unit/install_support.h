#pragma once
// A suite on drive C of the simulated PC for the command, install and
// hand-off tests, and what the programs it started were given.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "runtime/memory_block.h"

namespace vorni::test {

// Drive C with C:\SUITE (the current directory) holding PATH.DAT with
// `base_path` as its first line; Ctrl-Break checking on, as a user may have it.
inline void lay_out_suite(sim::Machine& machine, const std::string& base_path = "C:\\SUITE\\") {
    machine.fs().make_directory("C:\\SUITE\\_TMP");
    machine.fs().make_directory("C:\\SUITE\\_DAT");
    machine.fs().write_file("C:\\SUITE\\PATH.DAT", base_path + "\r\n");
    machine.set_current_drive('C');
    machine.set_current_directory('C', "\\SUITE");
    machine.set_ctrl_break_checking(true);
}

// The program's block as start-up leaves it: the data memory taken and the
// block grown to all DOS has, so that a command has memory given back to it.
inline void take_program_memory() {
    take_data_memory();
    grow_program_block();
    require_string_space_room();
}

// A control block as DOS's parser fills it: drive, 8 name and 3 extension
// bytes, then the record fields the parser leaves at zero.
inline std::array<uint8_t, 16> block(uint8_t drive, const char* name_and_extension) {
    std::array<uint8_t, 16> bytes{};
    bytes[0] = drive;
    for (int i = 0; i < 11; ++i) bytes[size_t(1 + i)] = uint8_t(name_and_extension[i]);
    return bytes;
}

// The command tails the command interpreter was started with, in order.
inline std::vector<std::string> interpreter_tails(sim::Machine& machine) {
    std::vector<std::string> tails;
    for (const sim::ProgramStart& start : machine.programs().starts())
        if (start.name == sim::interpreter_name) tails.push_back(start.tail);
    return tails;
}

// Whether the trace holds a load-and-execute of a child.
inline bool interpreter_started(sim::Machine& machine) {
    return machine.trace().contains("execute AL=00h");
}

} // namespace vorni::test
