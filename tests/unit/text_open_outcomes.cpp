// Every row of the open's table of DOS outcomes, for each mode, with DOS's
// refusals injected where the simulated disk would not give them by itself;
// and the same-file check.
#include <cctype>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "params/text_file.h"
#include "platform/sim/faults.h"
#include "text_test_support.h"

namespace vorni {
namespace {

using sim::ServiceId;

enum class Before { file, no_file, no_directory, read_only_file };

struct InjectedFault {
    ServiceId service;
    unsigned nth_call;
    DosError error;
    std::optional<DosError> extended_error;
};

struct OpenCase {
    const char* label;
    TextFileMode mode;
    Before before;
    std::vector<InjectedFault> faults;
    std::string failure; // "" when the open succeeds
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.label;
}

constexpr auto read = TextFileMode::read;
constexpr auto write_new = TextFileMode::write_new;
constexpr auto append = TextFileMode::append;
constexpr auto open = ServiceId::open;
constexpr auto create = ServiceId::create;
constexpr auto denied = DosError::access_denied;
constexpr auto sharing = DosError::sharing_violation;
constexpr auto lock = DosError::lock_violation;
constexpr auto no_handle = DosError::too_many_open_files;
constexpr auto odd_error = DosError::invalid_access;

const std::string not_found = "File not found";
const std::string no_path = "Path not found";
const std::string too_many = "Too many files";
const std::string permission = "Permission denied";
const std::string access = "Path/File access error";

const OpenCase open_cases[] = {
    {"read opens", read, Before::file, {}, ""},
    {"read of a missing file", read, Before::no_file, {}, not_found},
    {"read without the directory", read, Before::no_directory, {}, no_path},
    {"read without a handle", read, Before::file, {{open, 1, no_handle, {}}}, too_many},
    {"read sharing violation", read, Before::file, {{open, 1, denied, sharing}}, permission},
    {"read lock violation", read, Before::file, {{open, 1, denied, lock}}, permission},
    {"read access denied", read, Before::file, {{open, 1, denied, {}}}, access},
    {"read other error", read, Before::file, {{open, 1, odd_error, {}}}, not_found},

    {"write_new opens", write_new, Before::file, {}, ""},
    {"write_new creates a missing file", write_new, Before::no_file, {}, ""},
    {"write_new without the directory", write_new, Before::no_directory, {}, no_path},
    {"write_new without a handle", write_new, Before::file, {{open, 1, no_handle, {}}}, too_many},
    {"write_new sharing violation",
     write_new,
     Before::file,
     {{open, 1, denied, sharing}},
     permission},
    {"write_new read-only file", write_new, Before::read_only_file, {}, access},
    {"write_new other error", write_new, Before::file, {{open, 1, odd_error, {}}}, too_many},
    {"write_new create in a full directory",
     write_new,
     Before::no_file,
     {{create, 1, denied, DosError::cannot_make}},
     too_many},
    {"write_new create denied", write_new, Before::no_file, {{create, 1, denied, {}}}, access},
    {"write_new create other error",
     write_new,
     Before::no_file,
     {{create, 1, DosError::path_not_found, {}}},
     too_many},
    {"write_new open after the create goes through the table",
     write_new,
     Before::no_file,
     {{open, 2, no_handle, {}}},
     too_many},

    {"append opens", append, Before::file, {}, ""},
    {"append creates a missing file", append, Before::no_file, {}, ""},
    {"append without the directory", append, Before::no_directory, {}, no_path},
    {"append without a handle", append, Before::file, {{open, 1, no_handle, {}}}, too_many},
    {"append read-only file", append, Before::read_only_file, {}, access},
    {"append denied, write-only open succeeds",
     append,
     Before::file,
     {{open, 1, denied, {}}},
     access},
    {"append denied, write-only open sharing violation",
     append,
     Before::file,
     {{open, 1, denied, {}}, {open, 2, denied, sharing}},
     permission},
    {"append denied, write-only open without a handle",
     append,
     Before::file,
     {{open, 1, denied, {}}, {open, 2, no_handle, {}}},
     too_many},
    {"append other error", append, Before::file, {{open, 1, odd_error, {}}}, access},
    {"append create in a full directory",
     append,
     Before::no_file,
     {{create, 1, denied, DosError::cannot_make}},
     too_many},
    {"append create denied", append, Before::no_file, {{create, 1, denied, {}}}, access},
    {"append create other error",
     append,
     Before::no_file,
     {{create, 1, DosError::path_not_found, {}}},
     access},
};

class OpenOutcomes : public test::SimulatedPc, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenOutcomes, GiveTheirModesMessage) {
    const OpenCase& c = GetParam();
    const char* name = c.before == Before::no_directory ? "nodir\\t.dat" : "t.dat";
    if (c.before == Before::file) machine.fs().write_file("C:\\SUITE\\T.DAT", "x");
    if (c.before == Before::read_only_file)
        machine.fs().write_file("C:\\SUITE\\T.DAT", "x", attribute_read_only);
    std::vector<sim::FaultId> faults;
    for (const InjectedFault& f : c.faults) {
        faults.push_back(machine.faults().add({.service = f.service,
                                               .nth_call = f.nth_call,
                                               .error = f.error,
                                               .extended_error = f.extended_error}));
    }
    bool opened = false;
    EXPECT_EQ(run([&] {
                  TextFile file;
                  open_text_file(file, text(name), c.mode);
                  opened = file.open;
                  close_text_file(file);
              }),
              c.failure);
    EXPECT_EQ(opened, c.failure.empty());
    for (sim::FaultId id : faults) EXPECT_EQ(machine.faults().hits(id), 1u);
    // Whatever the outcome, no handle of the open is left behind.
    EXPECT_EQ(test::handles_left_open(machine.trace()), std::set<int>{});
    // A created file stays, even when opening it failed afterwards.
    bool created = c.before == Before::no_file && c.mode != read &&
                   (c.faults.empty() || c.faults[0].service != create);
    if (c.before == Before::no_file) EXPECT_EQ(machine.fs().exists("C:\\SUITE\\T.DAT"), created);
}

INSTANTIATE_TEST_SUITE_P(Table, OpenOutcomes, ::testing::ValuesIn(open_cases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

struct SameFileCase {
    TextFileMode first;
    TextFileMode second;
    bool refused;
};

using SameFile = test::SimulatedPc;

// A file already open may be opened once more only for reading while it is
// itself open for reading; names count as their full forms.
TEST_F(SameFile, FileAlreadyOpenUnlessBothRead) {
    const SameFileCase cases[] = {
        {read, read, false},     {write_new, read, true},   {append, read, true},
        {read, write_new, true}, {read, append, true},      {write_new, write_new, true},
        {append, append, true},  {write_new, append, true}, {append, write_new, true},
    };
    for (const SameFileCase& c : cases) {
        machine.fs().write_file("C:\\SUITE\\T.DAT", "x");
        EXPECT_EQ(run([&] {
                      TextFile first;
                      TextFile second;
                      open_text_file(first, text("t.dat"), c.first);
                      open_text_file(second, text("C:\\suite\\T.DAT"), c.second);
                      close_text_file(second);
                      close_text_file(first);
                  }),
                  c.refused ? "File already open" : "")
            << int(c.first) << " then " << int(c.second);
        EXPECT_EQ(test::handles_left_open(machine.trace()), std::set<int>{});
    }
}

// After its close a file is no longer in the list.
TEST_F(SameFile, ClosedFileLeavesTheList) {
    machine.fs().write_file("C:\\SUITE\\T.DAT", "x");
    EXPECT_EQ(run([&] {
                  TextFile first;
                  open_text_file(first, text("t.dat"), write_new);
                  close_text_file(first);
                  TextFile second;
                  open_text_file(second, text("t.dat"), read);
                  close_text_file(second);
              }),
              "");
}

} // namespace
} // namespace vorni
