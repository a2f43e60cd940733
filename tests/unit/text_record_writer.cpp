// The record writer: the exact bytes of a record, the form each field takes,
// the refusal of a field no form can carry, and the round trip through the
// field reader over a generated sweep of fields.
#include <string>
#include <vector>

#include "params/text_file.h"
#include "params/text_file_detail.h"
#include "text_test_support.h"
#include "upgrade/release.h"

namespace vorni {
namespace {

using namespace std::string_literals;

struct Fields {
    std::string key, value, description;
};

class WriterRun : public test::SimulatedPc {
  protected:
    // Writes the records into a new C:\SUITE\T.DAT; the failure or "".
    std::string write(const std::vector<Fields>& records) {
        return run([&] {
            TextFile file;
            open_text_file(file, text("t.dat"), TextFileMode::write_new);
            for (const Fields& r : records) {
                StringScope scope;
                write_record(file, ParameterRecord{test::as_text(r.key), test::as_text(r.value),
                                                   test::as_text(r.description)});
            }
            close_text_file(file);
        });
    }

    // The records read back from T.DAT until end_of_data; the failure or "".
    std::string read_back(std::vector<std::string>& fields) {
        return run([&] {
            TextFile file;
            open_text_file(file, text("t.dat"), TextFileMode::read);
            while (!end_of_data(file)) {
                for (int i = 0; i < 3; ++i) {
                    StringScope scope;
                    fields.push_back(test::as_string(read_field(file)));
                }
            }
            close_text_file(file);
        });
    }
};

TEST_F(WriterRun, TheReleaseRecordIsSixtySixBytes) {
    ASSERT_EQ(write({{release::new_parameter_key, release::new_parameter_value,
                      release::new_parameter_description}}),
              "");
    const std::string expected =
        "\x22\x64\x69\x61\x68\x69\x72\x22\x2C\x22\x31\x22\x2C\x22\x31\x20\x84\xA7\xA0\xA2\xA6\x9A"
        "\xE3\x20\x9C\xA3\xAD\xE1\xA4\xA0\xA9\x9E\xAA\x20\xA9\xAB\x9E\x20\xA3\x9C\xAB\x98\xA1\xE5"
        "\xA4\x9E\xA9\x9E\x20\xAB\x9C\xA3\x98\xAE\xE5\xA6\xAC\x20\x28\x31\x2C\x32\x29\x22\x0D\x0A";
    ASSERT_EQ(expected.size(), 66u);
    EXPECT_EQ(file("C:\\SUITE\\T.DAT"), expected);
}

struct FormCase {
    Fields fields;
    std::string bytes;
};

TEST_F(WriterRun, EachFieldTakesTheFormThatReadsBack) {
    const FormCase cases[] = {
        {{"", "", ""}, "\"\",\"\",\"\"\r\n"},
        {{" a ", "b,c", "d\r\ne"}, "\" a \",\"b,c\",\"d\r\ne\"\r\n"},
        {{"ab\"c", "x\"", "y\"\t"}, "ab\"c,x\",y\"\t\r\n"},
        {{"\x84\"\xa7", "q", "\x1b"}, "\x84\"\xa7,\"q\",\"\x1b\"\r\n"},
    };
    for (const FormCase& c : cases) {
        ASSERT_EQ(write({c.fields}), "");
        EXPECT_EQ(file("C:\\SUITE\\T.DAT"), c.bytes);
        std::vector<std::string> fields;
        EXPECT_EQ(read_back(fields), "");
        EXPECT_EQ(fields,
                  (std::vector<std::string>{c.fields.key, c.fields.value, c.fields.description}));
    }
}

// A field that no form can carry stops the run before its record is written;
// the records before it are written out by the failure stop.
TEST_F(WriterRun, FieldNoFormCarriesStopsBeforeItsRecord) {
    const std::string refused[] = {
        " a\"b",  // leading blank would be skipped, and quotes cannot hold the quote
        "\ta\"b", // leading tab would be trimmed
        "a\"b ",  // trailing blank would be trimmed
        "\"ab",   // a leading quote reads as a quoted field
        "a\"b,c", // the comma would end it
        "a\"b\r", "a\"\nb", "a\0b"s, "ab\x1a",
    };
    for (const std::string& field : refused) {
        EXPECT_EQ(write({{"k", "v", "d"}, {"key", field, "description"}}), "Illegal function call")
            << field;
        EXPECT_EQ(file("C:\\SUITE\\T.DAT"), "\"k\",\"v\",\"d\"\r\n") << field;
    }
}

// Every field over a small alphabet of the bytes the reader treats apart,
// up to four bytes long. Each field the writer takes reads back as itself in
// every place of a record; for each it refuses, neither the quoted nor the
// plain form reads back as itself.
class RoundTrip : public WriterRun {
  protected:
    static std::vector<std::string> fields_up_to(size_t length) {
        const std::string alphabet = "a \t\",\r\n\0\x1a\x84"s;
        std::vector<std::string> fields{""};
        for (size_t begin = 0, end = 1, n = 1; n <= length; ++n) {
            for (size_t i = begin; i < end; ++i)
                for (char c : alphabet) fields.push_back(fields[i] + c);
            begin = end;
            end = fields.size();
        }
        return fields;
    }

    // The fields that the writer takes as they are, and those it refuses.
    void sort_out(const std::vector<std::string>& fields, std::vector<std::string>& accepted,
                  std::vector<std::string>& refused) {
        EXPECT_EQ(run([&] {
                      for (const std::string& field : fields) {
                          StringScope scope;
                          bool takes =
                              detail::field_form(test::as_text(field)) != detail::FieldForm::none;
                          (takes ? accepted : refused).push_back(field);
                      }
                  }),
                  "");
    }

    // The first field read from a file of `bytes`, or the failure.
    std::string first_field_of(const std::string& bytes) {
        machine.fs().write_file("C:\\SUITE\\R.DAT", bytes);
        std::string field;
        std::string failure = run([&] {
            TextFile file;
            open_text_file(file, text("r.dat"), TextFileMode::read);
            field = test::as_string(read_field(file));
        });
        return failure.empty() ? field : "failure: " + failure;
    }
};

TEST_F(RoundTrip, AcceptedFieldsReadBackInEveryPlace) {
    std::vector<std::string> accepted, refused;
    sort_out(fields_up_to(4), accepted, refused);
    ASSERT_GT(accepted.size(), 100u);

    std::vector<Fields> records;
    std::vector<std::string> expected;
    for (size_t i = 0; i < accepted.size(); ++i) {
        Fields r{accepted[i], accepted[(i + 1) % accepted.size()],
                 accepted[(i + 2) % accepted.size()]};
        records.push_back(r);
        expected.insert(expected.end(), {r.key, r.value, r.description});
    }
    ASSERT_EQ(write(records), "");
    std::vector<std::string> fields;
    EXPECT_EQ(read_back(fields), "");
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 0; i < fields.size(); ++i) ASSERT_EQ(fields[i], expected[i]) << "field " << i;
}

TEST_F(RoundTrip, RefusedFieldsHaveNoFormThatReadsBack) {
    std::vector<std::string> accepted, refused;
    sort_out(fields_up_to(3), accepted, refused);
    ASSERT_GT(refused.size(), 100u);
    for (const std::string& field : refused) {
        EXPECT_NE(first_field_of("\"" + field + "\",x\r\n"), field);
        EXPECT_NE(first_field_of(field + ",x\r\n"), field);
    }
}

} // namespace
} // namespace vorni
