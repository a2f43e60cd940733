// The command-line builder on any line (the first input byte even) or any
// archive directory (odd), as a part read from the parameter file reaches
// the archive purge: what DOS is asked to start, or the failure the run
// ends with, must be what a plain second reading of these rules gives.
//
// - A directory that is not plain path text (a control byte or blank, a
//   wildcard, one of " % + , / ; < = > [ ] |, a colon anywhere but as the
//   second byte, where DOS takes it for a drive's whatever the first is:
//   "#:" is an invalid drive to FreeDOS, file_outcomes.txt) ends the run
//   with "Bad file name" before its line is built; else the line is "del ",
//   the directory and "???.zip".
// - A line of more than 123 characters ends the run with "Illegal function
//   call" and nothing starts: its tail and carriage return would pass the
//   process header.
// - Else the interpreter starts once, with the tail: the length byte, "/C "
//   and the line unchanged, then a carriage return; an empty line gives
//   length 0 and the carriage return alone.
// - Its two control blocks come from the words after the line's first word
//   (split at blanks and tabs), the first into the first block and the next
//   into the second, a missing word an empty one: each word handed to the
//   file-name parser on its own, with a carriage return behind it.
//
// What the parser makes of a word is its own business (the recorded FreeDOS
// answers in tests/dos/file_outcomes.txt pin it): the blocks the interpreter
// got are checked to be the parser's answers to those two inputs, in that
// order, which holds only when the words were split and handed over right.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "install/install_steps.h"
#include "install/run_command.h"
#include "platform/programs.h"
#include "platform/sim/program_registry.h"
#include "runtime/memory_block.h"

using namespace vorni;

namespace {

constexpr size_t longest_line = 123;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_plain_path_text(std::string_view part) {
    for (size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (static_cast<uint8_t>(c) <= 0x20) return false;
        if (std::string_view("*?\"%+,/;<=>[]|").find(c) != std::string_view::npos) return false;
        if (c == ':' && i != 1) return false;
    }
    return true;
}

// The words of `line`, runs of bytes other than blank and tab.
std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        while (at < line.size() && is_blank(line[at])) ++at;
        if (at == line.size()) return words;
        const size_t start = at;
        while (at < line.size() && !is_blank(line[at])) ++at;
        words.emplace_back(line.substr(start, at - start));
    }
}

// What the parser is given for word `n` after the first: the word and a
// carriage return (and a zero byte after them).
std::string parser_input(const std::vector<std::string>& words, size_t n) {
    return (n < words.size() ? words[n] : std::string()) + "\r";
}

std::array<uint8_t, 16> parser_answer(const std::string& text) {
    FileControlBlock block{};
    bool invalid = false;
    (void)dos_parse_file_name(text.c_str(), 0x01, block, invalid);
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), block.bytes, bytes.size());
    return bytes;
}

sim::Machine& machine() {
    sim::Machine& machine = fuzz::fixture();
    static const bool set_up = [&] {
        machine.set_environment({"COMSPEC=Z:\\COMMAND.COM"});
        machine.programs().add(sim::interpreter_name,
                               [](sim::Machine&, const sim::ProgramStart&) { return uint8_t(0); });
        return true;
    }();
    (void)set_up;
    return machine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 200) return 0;
    const bool purge = (data[0] & 1) != 0;
    const std::string part(reinterpret_cast<const char*>(data) + 1, size - 1);
    sim::Machine& pc = machine();

    // What the rules give: a refusal, or the start.
    const std::string line = purge ? "del " + part + "???.zip" : part;
    const char* refusal = purge && !is_plain_path_text(part) ? "Bad file name"
                          : line.size() > longest_line       ? "Illegal function call"
                                                             : nullptr;
    const std::string characters = line.empty() ? "" : "/C " + line;
    const std::vector<std::string> words = words_of(line);
    const std::array<uint8_t, 16> first = parser_answer(parser_input(words, 1));
    const std::array<uint8_t, 16> second = parser_answer(parser_input(words, 2));

    pc.forget_runs();
    pc.memory().reset(sim::MemoryArena::default_top);
    CommandTail tail{};
    const sim::RunResult result = pc.run_function([&] {
        // The memory start-up takes, so that there is some to give back.
        take_data_memory();
        grow_program_block();
        require_string_space_room();
        if (purge) {
            purge_archives(fuzz::as_text(part));
        } else {
            if (part.size() <= longest_line) tail = detail::command_tail(fuzz::as_text(part));
            run_command(fuzz::as_text(part));
        }
    });
    const fuzz::Outcome outcome = fuzz::outcome_of(result);
    const std::vector<sim::ProgramStart>& starts = pc.programs().starts();

    if (refusal) {
        FUZZ_REQUIRE(outcome.stopped && outcome.message == refusal);
        FUZZ_REQUIRE(starts.empty());
        return 0;
    }
    FUZZ_REQUIRE(!outcome.stopped);
    FUZZ_REQUIRE(starts.size() == 1);
    FUZZ_REQUIRE(starts[0].name == sim::interpreter_name);
    FUZZ_REQUIRE(starts[0].tail == characters);
    FUZZ_REQUIRE(starts[0].first_block == first);
    FUZZ_REQUIRE(starts[0].second_block == second);
    if (!purge) {
        FUZZ_REQUIRE(tail.bytes[0] == characters.size());
        FUZZ_REQUIRE(std::memcmp(tail.bytes + 1, characters.data(), characters.size()) == 0);
        FUZZ_REQUIRE(tail.bytes[1 + characters.size()] == '\r');
    }
    return 0;
}
