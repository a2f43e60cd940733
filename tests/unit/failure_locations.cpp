// The location of a failure report names the call, in the program's source,
// of the operation that failed: distinct failures met at distinct places give
// distinct locations, and vorni-sim's table of source files (--place) leads
// from each back to the line of that call. Whole runs of the sample suite on
// the simulated PC.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include "core/code_place.h"
#include "tests/unit/sweep_support.h"
#include "tools/vorni_sim/places.h"

namespace vorni::test {
namespace {

struct FailureCase {
    const char* name;
    std::function<void(sim::Machine&)> arrange;
    const char* message;
    const char* file;      // where the failing operation is called
    const char* call_text; // what that line of the source holds
};

// Line `number` (from 1) of a source file of the tree.
std::string source_line(const std::string& file, unsigned number) {
    std::ifstream in(std::string(VORNI_SOURCE_DIR) + "/" + file);
    std::string line;
    for (unsigned i = 0; i < number && std::getline(in, line); ++i) {
    }
    return line;
}

const FailureCase failure_cases[] = {
    {"path.dat missing", [](sim::Machine& m) { m.fs().remove("C:\\SUITE\\PATH.DAT"); },
     "File not found", "upgrade/locations.cpp", "read_first_field("},
    {"vornivrs.tmp missing",
     [](sim::Machine& m) { m.fs().remove("C:\\SUITE\\_TMP\\VORNIVRS.TMP"); }, "File not found",
     "upgrade/upgrade_run.cpp", "read_first_field("},
    {"empty base path",
     [](sim::Machine& m) { m.fs().write_file("C:\\SUITE\\PATH.DAT", "\"\"\r\n"); },
     "Illegal function call", "upgrade/upgrade_run.cpp", "install_module("},
    {"_dat missing", [](sim::Machine& m) { m.fs().remove("C:\\SUITE\\_DAT"); }, "Path not found",
     "params/add_parameter.cpp", "open_text_file("},
    {"no VGA", [](sim::Machine& m) { m.vga().set_display(sim::Display::ega); },
     "Illegal function call", "upgrade/upgrade_run.cpp", "open_screen"},
    // The appended record is written out when the file is closed.
    {"critical error on the append",
     [](sim::Machine& m) {
         m.faults().add({.service = sim::ServiceId::write,
                         .critical = CriticalError{critical_write_protect, false}});
     },
     "Permission denied", "params/add_parameter.cpp", "close_text_file("},
    {"printer out of paper",
     [](sim::Machine& m) {
         m.printer().set_state(sim::PrinterState::out_of_paper);
         m.keyboard_controller().type_before_check(1, sim::keys::ctrl_prt_sc);
     },
     "Out of paper", "screen/fade.cpp", "print_line("},
};

TEST(FailureLocation, NamesTheCallOfTheFailingOperation) {
    static const std::regex report(
        "\r\n([^\r\n]+) in line No line number in module VORNI040 at address "
        "([0-9A-F]{4}):([0-9A-F]{4})\r\n");
    std::set<std::string> locations;
    for (const FailureCase& c : failure_cases) {
        SCOPED_TRACE(c.name);
        sim::Machine machine;
        sweep::load_sample_suite(machine);
        c.arrange(machine);
        const sim::RunResult result = machine.run();
        std::smatch match;
        ASSERT_TRUE(std::regex_search(result.console, match, report)) << result.console;
        EXPECT_EQ(match[1], c.message);
        EXPECT_TRUE(locations.insert(match[2].str() + ":" + match[3].str()).second)
            << "location " << match[2] << ":" << match[3] << " seen before";
        const std::optional<tool::SourcePlace> place =
            tool::source_place(uint16_t(std::stoul(match[2], nullptr, 16)),
                               uint16_t(std::stoul(match[3], nullptr, 16)));
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(place->file, c.file);
        EXPECT_NE(source_line(place->file, place->line).find(c.call_text), std::string::npos)
            << place->file << " line " << place->line << ": "
            << source_line(place->file, place->line);
    }
}

// Two files with one id would make a location name either of them.
TEST(FailureLocation, EveryLogicFileHasItsOwnId) {
    std::set<uint16_t> ids;
    for (const char* file : tool::logic_source_files())
        EXPECT_TRUE(ids.insert(code_file_id(file)).second) << file;
    EXPECT_GT(ids.size(), 40u);
}

} // namespace
} // namespace vorni::test
