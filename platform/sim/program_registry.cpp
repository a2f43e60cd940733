#include "platform/sim/program_registry.h"

#include "platform/sim/command_interpreter.h"
#include "platform/sim/stand_in_programs.h"

namespace vorni::sim {

ProgramRegistry::ProgramRegistry() {
    add(interpreter_name, run_command_interpreter);
    add_tag(main_stand_in_tag, run_main_stand_in);
    add_tag(exit_stand_in_tag, run_exit_stand_in);
    add_tag(blocks_stand_in_tag, run_blocks_stand_in);
}

void ProgramRegistry::add(std::string_view full_name, RegisteredProgram program) {
    by_name_.insert_or_assign(std::string(full_name), std::move(program));
}

void ProgramRegistry::add_tag(std::string_view tag, RegisteredProgram program) {
    by_tag_.insert_or_assign(std::string(tag), std::move(program));
}

const RegisteredProgram* ProgramRegistry::find(std::string_view full_name,
                                               std::optional<std::string_view> file_bytes) const {
    if (auto named = by_name_.find(full_name); named != by_name_.end()) return &named->second;
    if (!file_bytes) return nullptr;
    const size_t at = file_bytes->find(stand_in_tag);
    if (at == std::string_view::npos) return nullptr;
    const size_t from = at + stand_in_tag.size();
    size_t end = from;
    while (end < file_bytes->size() && uint8_t((*file_bytes)[end]) > 0x20 &&
           (*file_bytes)[end] != '=')
        ++end;
    auto tagged = by_tag_.find(file_bytes->substr(from, end - from));
    return tagged == by_tag_.end() ? nullptr : &tagged->second;
}

} // namespace vorni::sim
