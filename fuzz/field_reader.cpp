// The field reader and the end-of-data test on any file: fields are read
// until the end test says the data has ended. Each read either gives a field
// or ends the run with "Input past end of file" (or, for a field the string
// space cannot hold, "Out of string space"). Every field takes at least one
// byte, no field holds a NUL byte, and nothing after the first Ctrl-Z is
// ever read.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "params/text_file.h"

using namespace vorni;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sim::Machine machine;
    fuzz::lay_out_drive(machine);
    machine.fs().write_file("C:\\SUITE\\F.DAT", bytes);
    std::vector<std::string> fields;
    bool ended = false;
    const fuzz::Outcome outcome = fuzz::run_piece(machine, [&] {
        TextFile file;
        open_text_file(file, text("C:\\SUITE\\F.DAT"), TextFileMode::read);
        while (!end_of_data(file)) {
            StringScope scope;
            fields.push_back(fuzz::as_string(read_field(file)));
        }
        ended = true;
        close_text_file(file);
    });
    if (outcome.stopped)
        FUZZ_REQUIRE(outcome.message == "Input past end of file" ||
                     outcome.message == "Out of string space");
    else
        FUZZ_REQUIRE(ended);
    const std::string readable = bytes.substr(0, bytes.find('\x1A'));
    size_t field_bytes = 0;
    for (const std::string& field : fields) {
        FUZZ_REQUIRE(field.find('\0') == std::string::npos);
        FUZZ_REQUIRE(field.find('\x1A') == std::string::npos);
        field_bytes += field.size();
    }
    FUZZ_REQUIRE(field_bytes <= readable.size());
    // Each field read takes at least one byte of the data.
    FUZZ_REQUIRE(fields.size() <= readable.size());
    return 0;
}
