#pragma once
// A suite on drive C for the parameter operations: C:\SUITE\ with _DAT\ and
// _TMP\, and its directory strings made at the start of each run, as
// read_locations makes them.
#include <string>

#include "core/locations.h"
#include "text_test_support.h"

namespace vorni::test {

inline const std::string parameter_file = "C:\\SUITE\\_DAT\\STELMIDA.DAT";
inline const std::string parameter_copy = "C:\\SUITE\\_TMP\\STELMIDA.TMP";

// The record as the writer puts it when every field goes out quoted.
inline std::string quoted_record(const std::string& key, const std::string& value,
                                 const std::string& description) {
    return "\"" + key + "\",\"" + value + "\",\"" + description + "\"\r\n";
}

class SuiteOnDrive : public SimulatedPc {
  protected:
    SuiteOnDrive() {
        machine.fs().make_directory("C:\\SUITE\\_DAT");
        machine.fs().make_directory("C:\\SUITE\\_TMP");
    }

    std::string in_suite(const std::function<void(const Locations&)>& operation) {
        return run([&] {
            Locations where;
            where.base_path = text("C:\\SUITE\\");
            where.dat_dir = text("C:\\SUITE\\_DAT\\");
            where.tmp_dir = text("C:\\SUITE\\_TMP\\");
            operation(where);
        });
    }
};

} // namespace vorni::test
