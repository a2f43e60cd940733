// The field reader and the end-of-data test on any file: fields are read
// until the end test says the data has ended. The fields, and whether the
// reading ends with "Input past end of file", must be those of a plain
// second reading of the same rules below, which reads the bytes up to the
// first Ctrl-Z straight from a string. The same file is then read as the
// rewrite reads it, a record of three fields after each end test: the same
// fields, whole records of them, and a record's bytes as read, where the
// reader gives them, must be the record as the writer puts it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "params/record_reading.h"
#include "params/text_file.h"

using namespace vorni;

namespace {

// The fields that the reading rules give for `data`, read until no byte is
// left; `past_end` tells that a field was asked for where none was left.
struct Reading {
    std::vector<std::string> fields;
    bool past_end = false;
};

Reading read_by_the_rules(const std::string& file) {
    const std::string data = file.substr(0, file.find('\x1A'));
    Reading reading;
    size_t at = 0;
    const auto next_is = [&](char c) { return at < data.size() && data[at] == c; };
    const auto end_of_line = [&] {
        ++at; // the CR
        if (next_is('\n')) ++at;
    };
    while (at < data.size()) {
        while (next_is(' ')) ++at;
        if (at == data.size()) {
            reading.past_end = true;
            break;
        }
        std::string field;
        if (data[at] == '"') {
            for (++at; at < data.size() && data[at] != '"'; ++at)
                if (data[at] != '\0') field += data[at];
            if (at < data.size()) {
                ++at; // the closing quote
                while (next_is(' ')) ++at;
                if (next_is(','))
                    ++at;
                else if (next_is('\r'))
                    end_of_line();
            }
        } else {
            bool after_dropped_lf = false;
            while (at < data.size()) {
                const char c = data[at];
                if (c == ',') {
                    ++at;
                    break;
                }
                if (c == '\r' && !after_dropped_lf) {
                    end_of_line();
                    break;
                }
                after_dropped_lf = c == '\n';
                if (c != '\0' && c != '\n' && c != '\r') field += c;
                ++at;
            }
            field.erase(0, field.find_first_not_of("\t \n"));
            field.erase(field.find_last_not_of(' ') + 1);
            if (!field.empty() && field[0] == '"') field = field.substr(1, field.find('"', 1) - 1);
        }
        reading.fields.push_back(field);
    }
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sim::Machine& machine = fuzz::fixture();
    // The input is the file's contents, put in place of the last input's
    // without a walk of the path.
    static const std::shared_ptr<std::string> file_bytes = [&] {
        machine.fs().write_file("C:\\SUITE\\F.DAT", "");
        return machine.fs().resolve("C:\\SUITE\\F.DAT").entry->bytes;
    }();
    *file_bytes = bytes;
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
        FUZZ_REQUIRE(outcome.message == "Input past end of file");
    else
        FUZZ_REQUIRE(ended);
    const Reading expected = read_by_the_rules(bytes);
    FUZZ_REQUIRE(fields == expected.fields);
    FUZZ_REQUIRE(outcome.stopped == expected.past_end);

    std::vector<std::string> record_fields;
    const fuzz::Outcome by_records = fuzz::run_piece(machine, [&] {
        TextFile file;
        open_text_file(file, text("C:\\SUITE\\F.DAT"), TextFileMode::read);
        while (!end_of_data(file)) {
            StringScope scope;
            const ParameterRecord record = read_record(file);
            const std::string read[3] = {fuzz::as_string(record.fields[0]),
                                         fuzz::as_string(record.fields[1]),
                                         fuzz::as_string(record.fields[2])};
            if (!record.written_form.empty())
                FUZZ_REQUIRE(fuzz::as_string(record.written_form) ==
                             '"' + read[0] + "\",\"" + read[1] + "\",\"" + read[2] + "\"\r\n");
            record_fields.insert(record_fields.end(), read, read + 3);
        }
        close_text_file(file);
    });
    // A record short of three fields ends the reading as a missing field does.
    const size_t whole = expected.fields.size() / 3 * 3;
    FUZZ_REQUIRE(by_records.stopped == (expected.past_end || whole < expected.fields.size()));
    if (by_records.stopped) FUZZ_REQUIRE(by_records.message == "Input past end of file");
    FUZZ_REQUIRE(record_fields == std::vector<std::string>(expected.fields.begin(),
                                                           expected.fields.begin() + whole));
    return 0;
}
