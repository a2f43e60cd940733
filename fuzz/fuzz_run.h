#pragma once
// What the fuzzers share: one simulated PC for all the inputs of a fuzzer,
// made at the first input with drive C and the current directory C:\SUITE,
// on which each input's piece of the logic runs as the whole process and
// which then forgets the run; and a check that stops the fuzzer (as a
// crash) when a property does not hold.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "platform/sim/machine.h"
#include "tests/unit/text_bytes.h"

namespace vorni::fuzz {

#define FUZZ_REQUIRE(condition)                                                                    \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline sim::Machine& fixture() {
    static sim::Machine machine;
    static const bool laid_out = [] {
        machine.fs().make_directory("C:\\SUITE");
        machine.set_current_drive('C');
        machine.set_current_directory('C', "\\SUITE");
        machine.trace().set_recording(false);
        return true;
    }();
    (void)laid_out;
    return machine;
}

// How the piece of logic ended: it came back (`stopped` false), or it ended
// in a failure stop whose report named `message`.
struct Outcome {
    bool stopped = false;
    std::string message;
};

inline Outcome outcome_of(const sim::RunResult& result) {
    if (result.exit_code == -1) return {};
    FUZZ_REQUIRE(result.exit_code == 255);
    const std::string& console = result.console;
    const size_t begin = console.find_first_not_of("\r\n");
    FUZZ_REQUIRE(begin != std::string::npos);
    const size_t end = console.find(" in line", begin);
    FUZZ_REQUIRE(end != std::string::npos);
    return {true, console.substr(begin, end - begin)};
}

inline Outcome run_piece(sim::Machine& machine, const std::function<void()>& piece) {
    const sim::RunResult result = machine.run_function(piece);
    machine.forget_runs();
    return outcome_of(result);
}

using test::as_string;
using test::as_text;

} // namespace vorni::fuzz
