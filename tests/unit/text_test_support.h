#pragma once
// Running one piece of the file layer as the whole process on a fresh
// simulated PC, and reading what it left: the report of a failure stop, the
// files on drive C.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/sim/machine.h"
#include "tests/unit/text_bytes.h"

namespace vorni::test {

// The message of the failure report in `console`, or "" when there is none.
inline std::string reported_message(const std::string& console) {
    const std::string line_end = "\r\n";
    size_t begin = console.find_first_not_of(line_end);
    if (begin == std::string::npos) return "";
    size_t end = console.find(" in line", begin);
    if (end == std::string::npos) end = console.find(line_end, begin);
    return console.substr(begin, end - begin);
}

// The handles that opens and creates of the trace gave and that no close
// of the trace gave back.
inline std::set<int> handles_left_open(const sim::Trace& trace) {
    std::set<int> open;
    const std::string close = "21h/3Eh close handle ";
    for (const std::string& line : trace.lines()) {
        bool opening = line.rfind("21h/3Dh", 0) == 0 || line.rfind("21h/3Ch", 0) == 0;
        size_t given = line.find("-> handle ");
        if (opening && given != std::string::npos)
            open.insert(std::stoi(line.substr(given + 10)));
        else if (opening && line.find("-> error ") == std::string::npos)
            ADD_FAILURE() << "an open the trace gives in an unknown form: " << line;
        if (line.rfind(close, 0) == 0 && line.find("-> ok") != std::string::npos)
            open.erase(std::stoi(line.substr(close.size())));
    }
    return open;
}

// A fresh machine with drive C: and the current directory C:\SUITE.
class SimulatedPc : public ::testing::Test {
  protected:
    SimulatedPc() {
        machine.fs().add_drive('C');
        machine.fs().make_directory("C:\\SUITE");
        machine.set_current_drive('C');
        machine.set_current_directory('C', "\\SUITE");
    }

    // Runs `program` as the whole process. Returns the message of its failure
    // stop (exit code 255), or "" when it ran to its end.
    std::string run(const std::function<void()>& program) {
        // Each run is a new process, which starts with the five standard
        // handles open whatever the run before it closed.
        machine.handles() = sim::Handles();
        size_t console_before = machine.console().size();
        sim::RunResult result = machine.run_function(program);
        // The console holds what every run of this machine wrote.
        std::string console = result.console.substr(console_before);
        if (result.exit_code == -1) return "";
        EXPECT_EQ(result.exit_code, 255) << console;
        return reported_message(console);
    }

    std::string file(const std::string& name) {
        return machine.fs().read_file(name).value_or("<missing>");
    }

    sim::Machine machine;
};

} // namespace vorni::test
