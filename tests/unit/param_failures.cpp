// Each way the parameter operations fail, with what it leaves on disk.
#include <cctype>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "param_test_support.h"
#include "params/parameter_operations.h"
#include "platform/sim/faults.h"

namespace vorni {
namespace {

using sim::ServiceId;
using test::parameter_copy;
using test::parameter_file;
using test::quoted_record;

const std::string records = quoted_record("ekdosi", "3.1", "v") + quoted_record("k", "v", "d");
const std::string changed = quoted_record("ekdosi", "4.0", "v") + quoted_record("k", "v", "d");
const std::string missing = "<missing>";

enum class Operation { add, set, get };

struct FailureCase {
    const char* label;
    Operation operation;
    std::function<void(sim::Machine&)> arrange;
    std::string message;
    std::string parameter_file_after;
    std::string copy_after;
};

void inject(sim::Machine& machine, ServiceId service, unsigned nth_call, DosError error,
            std::optional<DosError> extended = std::nullopt) {
    machine.faults().add(
        {.service = service, .nth_call = nth_call, .error = error, .extended_error = extended});
}

void with_records(sim::Machine& machine) {
    machine.fs().write_file(parameter_file, records);
}

// What a disk with room for 10 more bytes keeps of the added record.
const std::string added_start = quoted_record("diahir", "1", "1 (1,2)").substr(0, 10);

const FailureCase failure_cases[] = {
    {"add: no dat_dir", Operation::add, [](sim::Machine& m) { m.fs().remove("C:\\SUITE\\_DAT"); },
     "Path not found", missing, missing},
    {"add: read-only parameter file", Operation::add,
     [](sim::Machine& m) { m.fs().write_file(parameter_file, records, attribute_read_only); },
     "Path/File access error", records, missing},
    {"add: no handle", Operation::add,
     [](sim::Machine& m) {
         with_records(m);
         inject(m, ServiceId::open, 1, DosError::too_many_open_files);
     },
     "Too many files", records, missing},
    {"add: disk full at the close", Operation::add,
     [](sim::Machine& m) {
         with_records(m);
         m.fs().set_free_bytes('C', 10);
     },
     "Disk full", records + added_start, missing},

    {"set: no parameter file", Operation::set, [](sim::Machine&) {}, "File not found", missing,
     missing},
    {"set: no dat_dir", Operation::set, [](sim::Machine& m) { m.fs().remove("C:\\SUITE\\_DAT"); },
     "Path not found", missing, missing},
    {"set: no tmp_dir", Operation::set,
     [](sim::Machine& m) {
         with_records(m);
         m.fs().remove("C:\\SUITE\\_TMP");
     },
     "Path not found", records, missing},
    {"set: copy locked", Operation::set,
     [](sim::Machine& m) {
         with_records(m);
         m.fs().write_file(parameter_copy, "old");
         inject(m, ServiceId::open, 2, DosError::access_denied, DosError::sharing_violation);
     },
     "Permission denied", records, "old"},
    {"set: read-only copy", Operation::set,
     [](sim::Machine& m) {
         with_records(m);
         m.fs().write_file(parameter_copy, "old", attribute_read_only);
     },
     "Path/File access error", records, "old"},
    {"set: empty line at the end", Operation::set,
     [](sim::Machine& m) { m.fs().write_file(parameter_file, records + "\r\n"); },
     "Input past end of file", records + "\r\n", changed},
    {"set: disk full writing the copy", Operation::set,
     [](sim::Machine& m) {
         with_records(m);
         m.fs().set_free_bytes('C', 20);
     },
     "Disk full", records, changed.substr(0, 20)},
    {"set: read-only parameter file at the delete", Operation::set,
     [](sim::Machine& m) { m.fs().write_file(parameter_file, records, attribute_read_only); },
     "Path/File access error", records, changed},
    {"set: rename refused as existing", Operation::set,
     [](sim::Machine& m) {
         with_records(m);
         inject(m, ServiceId::rename, 1, DosError::access_denied);
     },
     "File already exists", missing, changed},
    {"set: rename without the path", Operation::set,
     [](sim::Machine& m) {
         with_records(m);
         inject(m, ServiceId::rename, 1, DosError::path_not_found);
     },
     "Path not found", missing, changed},

    {"get: no parameter file", Operation::get, [](sim::Machine&) {}, "File not found", missing,
     missing},
    {"get: no dat_dir", Operation::get, [](sim::Machine& m) { m.fs().remove("C:\\SUITE\\_DAT"); },
     "Path not found", missing, missing},
    {"get: empty line at the end", Operation::get,
     [](sim::Machine& m) { m.fs().write_file(parameter_file, records + "\r\n"); },
     "Input past end of file", records + "\r\n", missing},
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.label;
}

class ParameterFailures : public test::SuiteOnDrive,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ParameterFailures, StopWithTheirMessageAndLeaveWhatTheyDid) {
    const FailureCase& c = GetParam();
    c.arrange(machine);
    std::string value = "caller's";
    EXPECT_EQ(in_suite([&](const Locations& where) {
                  Text found = text("caller's");
                  switch (c.operation) {
                  case Operation::add:
                      add_parameter(where.dat_dir, text("diahir"), text("1"), text("1 (1,2)"));
                      break;
                  case Operation::set:
                      set_parameter(where.dat_dir, where.tmp_dir, text("ekdosi"), text("4.0"));
                      break;
                  case Operation::get:
                      get_parameter(where.dat_dir, text("diefth"), found);
                      value = test::as_string(found);
                      break;
                  }
              }),
              c.message);
    EXPECT_EQ(file(parameter_file), c.parameter_file_after);
    EXPECT_EQ(file(parameter_copy), c.copy_after);
    EXPECT_EQ(value, "caller's");
    EXPECT_EQ(test::handles_left_open(machine.trace()), std::set<int>{});
    EXPECT_TRUE(machine.faults().all_fired());
}

INSTANTIATE_TEST_SUITE_P(Table, ParameterFailures, ::testing::ValuesIn(failure_cases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
} // namespace vorni
