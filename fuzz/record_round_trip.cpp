// The record round trip: any three fields written with write_record to a
// new file and read back with read_field. Either the record reads back as
// exactly the three fields, with the end of the data right after it, or the
// writer refused it with "Illegal function call" before writing any byte.
// Input: two length bytes for the first two fields, then the fields' bytes;
// the third field is what is left.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_run.h"
#include "params/text_file.h"

using namespace vorni;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t first = std::min<size_t>(data[0], rest.size());
    const size_t second = std::min<size_t>(data[1], rest.size() - first);
    const std::string_view fields[3] = {rest.substr(0, first), rest.substr(first, second),
                                        rest.substr(first + second)};
    sim::Machine& machine = fuzz::fixture();
    // The file's bytes, looked at without a walk of the path.
    static const std::shared_ptr<std::string> file_bytes = [&] {
        machine.fs().write_file("C:\\SUITE\\R.DAT", "");
        return machine.fs().resolve("C:\\SUITE\\R.DAT").entry->bytes;
    }();
    std::string read_back[3];
    bool at_end = false;
    const fuzz::Outcome outcome = fuzz::run_piece(machine, [&] {
        {
            TextFile file;
            open_text_file(file, text("C:\\SUITE\\R.DAT"), TextFileMode::write_new);
            write_record(file, ParameterRecord{fuzz::as_text(fields[0]), fuzz::as_text(fields[1]),
                                               fuzz::as_text(fields[2])});
            close_text_file(file);
        }
        TextFile file;
        open_text_file(file, text("C:\\SUITE\\R.DAT"), TextFileMode::read);
        for (std::string& field : read_back) field = fuzz::as_string(read_field(file));
        at_end = end_of_data(file);
        close_text_file(file);
    });
    if (outcome.stopped) {
        FUZZ_REQUIRE(outcome.message == "Illegal function call");
        FUZZ_REQUIRE(file_bytes->empty());
        return 0;
    }
    for (int i = 0; i < 3; ++i) FUZZ_REQUIRE(read_back[i] == fields[i]);
    FUZZ_REQUIRE(at_end);
    return 0;
}
