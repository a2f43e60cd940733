// The field reader and the end-of-data test over files of given bytes: the
// fields read, and how the reading ends.
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "params/text_file.h"
#include "text_test_support.h"

namespace vorni {
namespace {

using namespace std::string_literals;

enum class Reading {
    first_field, // one field, as the run reads "path.dat"
    two_fields,  // two fields, no end test
    records,     // records of three fields while end_of_data is false
};

struct ReaderCase {
    const char* label;
    std::string bytes;
    Reading reading;
    std::vector<std::string> fields;
    std::string failure; // "" when the reading ends normally
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.label;
}

const std::string ipeof = "Input past end of file";

const ReaderCase reader_cases[] = {
    {"blanks around a quoted field",
     "  \"abc\"  ,def\r\n",
     Reading::two_fields,
     {"abc", "def"},
     ""},
    {"blanks after an unquoted field", "abc   ,def\r\n", Reading::two_fields, {"abc", "def"}, ""},
    {"blanks inside quotes kept", "\"  abc  \",x\r\n", Reading::two_fields, {"  abc  ", "x"}, ""},
    {"tab before an unquoted field", "\tabc,x\r\n", Reading::two_fields, {"abc", "x"}, ""},
    {"tab after an unquoted field kept", "abc\t,x", Reading::two_fields, {"abc\t", "x"}, ""},
    {"a line end only ends a field",
     "a,b\r\nc,d,e\r\nf\r\n",
     Reading::records,
     {"a", "b", "c", "d", "e", "f"},
     ""},
    {"empty line is one empty field", "\r\n", Reading::first_field, {""}, ""},
    {"line of spaces is one empty field", "   \r\n", Reading::first_field, {""}, ""},
    {"empty file", "", Reading::first_field, {}, ipeof},
    {"spaces only", "    ", Reading::first_field, {}, ipeof},
    {"Ctrl-Z first", "\x1a\"a\",\"b\",\"c\"\r\n", Reading::first_field, {}, ipeof},
    {"last line without line end", "\"a\",\"b\",\"c\"", Reading::records, {"a", "b", "c"}, ""},
    {"CR LF and Ctrl-Z at the end",
     "\"a\",\"b\",\"c\"\r\n\x1a\"d\",\"e\",\"f\"\r\n",
     Reading::records,
     {"a", "b", "c"},
     ""},
    {"empty line at the end",
     "\"a\",\"b\",\"c\"\r\n\r\n",
     Reading::records,
     {"a", "b", "c", ""},
     ipeof},
    {"blanks after the last line end",
     "\"a\",\"b\",\"c\"\r\n  ",
     Reading::records,
     {"a", "b", "c"},
     ipeof},
    {"LF-only line ends, quoted last fields",
     "\"a\",\"b\",\"c\"\n\"d\",\"e\",\"f\"\n",
     Reading::records,
     {"a", "b", "c", "d", "e", "f", ""},
     ipeof},
    {"LF-only line ends, an unquoted last field runs on",
     "\"a\",\"b\",c\n\"d\",\"e\",\"f\"\n",
     Reading::records,
     {"a", "b", "c\"d\"", "e", "f", ""},
     ""},
    {"NUL dropped in a quoted field", "\"a\0b\",x"s, Reading::two_fields, {"ab", "x"}, ""},
    {"NUL dropped in an unquoted field", "a\0b,x"s, Reading::two_fields, {"ab", "x"}, ""},
    {"LF and the CR after it dropped", "ab\n\rcd\r\nef", Reading::two_fields, {"abcd", "ef"}, ""},
    {"CR after a dropped CR ends the field", "ab\n\r\rcd", Reading::two_fields, {"ab", "cd"}, ""},
    {"comma, CR and LF inside quotes",
     "\"a,b\r\nc\",d",
     Reading::two_fields,
     {"a,b\r\nc", "d"},
     ""},
    {"byte after a closing quote begins the next field",
     "\"ab\"cd,e",
     Reading::two_fields,
     {"ab", "cd"},
     ""},
    {"blanks then CR LF after a closing quote",
     "\"ab\"   \r\ncd",
     Reading::two_fields,
     {"ab", "cd"},
     ""},
    {"data ends inside quotes", "\"abc", Reading::records, {"abc"}, ipeof},
    {"Ctrl-Z ends an unquoted field",
     "abc\x1a"
     "def",
     Reading::first_field,
     {"abc"},
     ""},
    {"Ctrl-Z ends a quoted field",
     "\"abc\x1a"
     "def\"",
     Reading::first_field,
     {"abc"},
     ""},
    {"quote after a leading tab: up to the next quote",
     "\t\"abc\"def,x",
     Reading::two_fields,
     {"abc", "x"},
     ""},
    {"quote after a leading tab: blanks before the next quote kept",
     "\t\" ab \"  ,x",
     Reading::two_fields,
     {" ab ", "x"},
     ""},
    {"quote after a leading tab, none closing: trailing blanks trimmed",
     "\t\"ab  ,x",
     Reading::two_fields,
     {"ab", "x"},
     ""},
    {"inner quote of an unquoted field kept", "ab\"c,x", Reading::two_fields, {"ab\"c", "x"}, ""},
    {"Greek bytes unchanged",
     "\"\x84\xa7\xa0\",\x98\x99",
     Reading::two_fields,
     {"\x84\xa7\xa0", "\x98\x99"},
     ""},
    // A quoted field is taken from the 512-byte buffer in spans, each up to
    // the closing quote, a NUL or the end of the bytes held.
    {"quoted field across two buffers",
     "\"" + std::string(600, 'a') + "\",x",
     Reading::two_fields,
     {std::string(600, 'a'), "x"},
     ""},
    {"closing quote the last byte of a buffer",
     "\"" + std::string(510, 'a') + "\",x",
     Reading::two_fields,
     {std::string(510, 'a'), "x"},
     ""},
    {"NULs at a buffer's end and after it dropped",
     "\"" + std::string(509, 'a') + "\0\0b\0\0c\",x"s,
     Reading::two_fields,
     {std::string(509, 'a') + "bc", "x"},
     ""},
    {"Ctrl-Z in a second buffer ends a quoted field",
     "\"" + std::string(600, 'a') + "\x1a\",x",
     Reading::two_fields,
     {std::string(600, 'a')},
     ipeof},
    {"trailing blanks past the text limit trimmed",
     "a" + std::string(40000, ' ') + ",b",
     Reading::two_fields,
     {"a", "b"},
     ""},
    {"field past the text limit",
     std::string(32768, 'x'),
     Reading::first_field,
     {},
     "Out of string space"},
};

class FieldReader : public test::SimulatedPc, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(FieldReader, ReadsTheFieldsAndEndsAsTheRulesSay) {
    const ReaderCase& c = GetParam();
    machine.fs().write_file("C:\\SUITE\\T.DAT", c.bytes);
    std::vector<std::string> fields;
    bool ended_at_end_of_data = false;
    std::string failure = run([&] {
        TextFile file;
        open_text_file(file, text("t.dat"), TextFileMode::read);
        auto read_one = [&] {
            StringScope scope;
            fields.push_back(test::as_string(read_field(file)));
        };
        switch (c.reading) {
        case Reading::first_field: read_one(); break;
        case Reading::two_fields:
            read_one();
            read_one();
            break;
        case Reading::records:
            while (!end_of_data(file))
                for (int i = 0; i < 3; ++i) read_one();
            ended_at_end_of_data = true;
            break;
        }
        close_text_file(file);
    });
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(failure, c.failure);
    if (c.reading == Reading::records && c.failure.empty()) EXPECT_TRUE(ended_at_end_of_data);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldReader, ::testing::ValuesIn(reader_cases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

using EndOfData = test::SimulatedPc;

// The end test looks without consuming, and once the data has ended no more
// DOS reads are made.
TEST_F(EndOfData, EndTestConsumesNothingAndTheEndIsFinal) {
    machine.fs().write_file("C:\\SUITE\\T.DAT", "ab");
    std::vector<bool> ends;
    std::string field;
    size_t reads_after_end = 0;
    std::string failure = run([&] {
        TextFile file;
        open_text_file(file, text("t.dat"), TextFileMode::read);
        ends.push_back(end_of_data(file));
        ends.push_back(end_of_data(file));
        field = test::as_string(read_field(file));
        ends.push_back(end_of_data(file));
        size_t traced = machine.trace().lines().size();
        ends.push_back(end_of_data(file));
        reads_after_end = machine.trace().lines().size() - traced;
        close_text_file(file);
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(field, "ab");
    EXPECT_EQ(ends, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(reads_after_end, 0u);
}

} // namespace
} // namespace vorni
