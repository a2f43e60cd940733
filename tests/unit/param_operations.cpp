// add_parameter, set_parameter and get_parameter on a parameter file of
// given bytes: the bytes they leave and the values they find.
#include <string>

using namespace std::string_literals;

#include "param_test_support.h"
#include "params/parameter_operations.h"
#include "upgrade/release.h"

namespace vorni {
namespace {

using test::parameter_copy;
using test::parameter_file;
using test::quoted_record;

class ParameterOperations : public test::SuiteOnDrive {
  protected:
    std::string add_release_record() {
        return in_suite([](const Locations& where) {
            add_parameter(where.dat_dir, text(release::new_parameter_key),
                          text(release::new_parameter_value),
                          text(release::new_parameter_description));
        });
    }

    std::string set(const std::string& key, const std::string& value) {
        return in_suite([&](const Locations& where) {
            set_parameter(where.dat_dir, where.tmp_dir, test::as_text(key), test::as_text(value));
        });
    }

    // The value get_parameter leaves in a text that held "unchanged".
    std::string get(const std::string& key) {
        std::string value;
        std::string failure = in_suite([&](const Locations& where) {
            Text found = text("unchanged");
            get_parameter(where.dat_dir, test::as_text(key), found);
            value = test::as_string(found);
        });
        return failure.empty() ? value : "failure: " + failure;
    }
};

const std::string release_record = quoted_record(
    release::new_parameter_key, release::new_parameter_value, release::new_parameter_description);

TEST_F(ParameterOperations, AddAppendsTheRecordWithoutLookingForTheKey) {
    EXPECT_EQ(add_release_record(), "");
    EXPECT_EQ(file(parameter_file), release_record);
    EXPECT_EQ(add_release_record(), "");
    EXPECT_EQ(file(parameter_file), release_record + release_record);
}

TEST_F(ParameterOperations, AddOverwritesTheCtrlZAndSetDropsIt) {
    machine.fs().write_file(parameter_file, quoted_record("ekdosi", "3.1", "v") + "\x1a");
    EXPECT_EQ(add_release_record(), "");
    EXPECT_EQ(file(parameter_file), quoted_record("ekdosi", "3.1", "v") + release_record);

    machine.fs().write_file(parameter_file, quoted_record("ekdosi", "3.1", "v") + "\x1a" +
                                                quoted_record("after", "the", "end"));
    EXPECT_EQ(set("ekdosi", "4.0"), "");
    EXPECT_EQ(file(parameter_file), quoted_record("ekdosi", "4.0", "v"));
}

TEST_F(ParameterOperations, SetChangesEveryMatchingRecordAndKeepsTheOrder) {
    machine.fs().write_file(parameter_file, "\"ekdosi\",\"3.1\",\"first\"\r\n"
                                            "\"Ekdosi\",\"x\",\"case differs\"\r\n"
                                            "\"ekdosi \",\"x\",\"blank inside quotes\"\r\n"
                                            "ekdosi   ,3.2,unquoted key with trailing blanks\r\n"
                                            "\"diefth\",\"C:\\DOWN\\\",\"\"\r\n");
    EXPECT_EQ(set("ekdosi", "4.0"), "");
    EXPECT_EQ(file(parameter_file),
              quoted_record("ekdosi", "4.0", "first") +
                  quoted_record("Ekdosi", "x", "case differs") +
                  quoted_record("ekdosi ", "x", "blank inside quotes") +
                  quoted_record("ekdosi", "4.0", "unquoted key with trailing blanks") +
                  quoted_record("diefth", "C:\\DOWN\\", ""));
    EXPECT_FALSE(machine.fs().exists(parameter_copy));
}

TEST_F(ParameterOperations, SetWithoutMatchRewritesInTheWritersForm) {
    machine.fs().write_file(parameter_file, "  a , \"b\" ,c\nd\r\n");
    EXPECT_EQ(set("ekdosi", "4.0"), "");
    EXPECT_EQ(file(parameter_file), quoted_record("a", "b", "cd"));
}

TEST_F(ParameterOperations, SetOnAnEmptyFileLeavesAnEmptyFile) {
    for (const std::string before : {"", "\x1a"}) {
        machine.fs().write_file(parameter_file, before);
        EXPECT_EQ(set("ekdosi", "4.0"), "");
        EXPECT_EQ(file(parameter_file), "");
        EXPECT_EQ(get("diefth"), "unchanged");
    }
}

TEST_F(ParameterOperations, SetEmptiesAnOldCopyAndWritesItAnew) {
    machine.fs().write_file(parameter_copy, std::string(3000, 'o'));
    machine.fs().write_file(parameter_file, quoted_record("ekdosi", "3.1", "v"));
    EXPECT_EQ(set("ekdosi", "4.0"), "");
    EXPECT_EQ(file(parameter_file), quoted_record("ekdosi", "4.0", "v"));
}

// A value holding a quote goes back in the one form that reads back as it;
// a value no form can carry stops the run before its record is written.
TEST_F(ParameterOperations, SetWritesOnlyRecordsThatReadBackTheSame) {
    machine.fs().write_file(parameter_file, quoted_record("ekdosi", "3.1", "v"));
    EXPECT_EQ(set("ekdosi", "4\"0"), "");
    EXPECT_EQ(file(parameter_file), "\"ekdosi\",4\"0,\"v\"\r\n");
    EXPECT_EQ(get("ekdosi"), "4\"0");

    const std::string before = quoted_record("k", "v", "d") + quoted_record("ekdosi", "3.1", "v");
    machine.fs().write_file(parameter_file, before);
    EXPECT_EQ(set("ekdosi", "4\"0,1"), "Illegal function call");
    EXPECT_EQ(file(parameter_file), before);
    EXPECT_EQ(file(parameter_copy), quoted_record("k", "v", "d"));
}

// A record standing whole in the buffer in the writer's form is read in
// place and written as it was read; every other record, one across the end
// of a 512-byte buffer among them, goes through the field reader. Each shape
// of record starts at every offset around the end of the first buffer.
TEST_F(ParameterOperations, SetAndGetReadRecordsAcrossEveryBufferEnd) {
    struct Shape {
        std::string bytes;
        std::string rewritten; // with "ekdosi" given the value 4.0
    };
    const Shape shapes[] = {
        {"\"ekdosi\",\"3.1\",\"v\"\r\n", quoted_record("ekdosi", "4.0", "v")},
        {"\"k\",\"diefth\",\"\"\r\n", quoted_record("k", "diefth", "")},
        {"\"k\" ,\"v\", \"d\"\r\n", quoted_record("k", "v", "d")},
        {"\"k\",\"v\",\"d\"\r", quoted_record("k", "v", "d")},
        {"\"k\",\"v\0w\",\"d\"\r\n"s, quoted_record("k", "vw", "d")},
        {"ekdosi,\"3.1\",\"v\"\r\n", quoted_record("ekdosi", "4.0", "v")},
        {"\"k\",\"v\",d\"e\r\n", "\"k\",\"v\",d\"e\r\n"},
        {"\"k\"\"v\"\r\n\"d\"\r\n", quoted_record("k", "v", "d")},
    };
    const std::string last = quoted_record("diefth", "C:\\DOWN\\", "last");
    // The first record's description, unquoted behind a NUL (which the field
    // reader drops byte by byte) or quoted, makes the shape start
    // `before_end` bytes before the end of the first buffer.
    for (const std::string opening : {"\"f\",\"f\",\""s, "\"f\",\"f\",\0"s}) {
        const std::string closing = opening.back() == '"' ? "\"\r\n" : "\r\n";
        for (const Shape& shape : shapes) {
            for (size_t before_end = 0; before_end <= shape.bytes.size(); ++before_end) {
                const std::string description(
                    512 - before_end - opening.size() - closing.size(), 'x');
                machine.fs().write_file(parameter_file,
                                        opening + description + closing + shape.bytes + last);
                EXPECT_EQ(get("diefth"), "C:\\DOWN\\") << shape.bytes << before_end;
                EXPECT_EQ(set("ekdosi", "4.0"), "");
                EXPECT_EQ(file(parameter_file),
                          quoted_record("f", "f", description) + shape.rewritten + last)
                    << shape.bytes << " " << before_end << " " << opening;
            }
        }
    }
}

TEST_F(ParameterOperations, GetFindsTheFirstMatchOrLeavesTheText) {
    machine.fs().write_file(parameter_file, quoted_record("diefth", "C:\\DOWN\\", "first") +
                                                quoted_record("diefth", "D:\\", "second") + "\r\n");
    EXPECT_EQ(get("diefth"), "C:\\DOWN\\");
    EXPECT_EQ(get("DIEFTH"), "failure: Input past end of file");
    machine.fs().write_file(parameter_file, quoted_record("other", "x", "y"));
    EXPECT_EQ(get("diefth"), "unchanged");
}

// The value found outlives the operation's own texts: what the run makes
// afterwards does not overwrite it.
TEST_F(ParameterOperations, GetValueSurvivesLaterTexts) {
    machine.fs().write_file(parameter_file, quoted_record("a", std::string(300, 'a'), "x") +
                                                quoted_record("diefth", "C:\\DOWN\\", "y"));
    std::string value;
    EXPECT_EQ(in_suite([&](const Locations& where) {
                  Text found;
                  get_parameter(where.dat_dir, text("diefth"), found);
                  Text later = text(std::string(2000, 'z').c_str());
                  (void)later;
                  value = test::as_string(found);
              }),
              "");
    EXPECT_EQ(value, "C:\\DOWN\\");
}

// A file of any length is rewritten in the memory of one record.
TEST_F(ParameterOperations, SetStreamsALargeFileInTheSpaceOfOneRecord) {
    std::string before, after;
    for (int i = 0; i < 20000; ++i) {
        std::string key = i % 1000 == 0 ? "ekdosi" : "key" + std::to_string(i);
        before += quoted_record(key, "3.1", "record " + std::to_string(i));
        after += quoted_record(key, key == "ekdosi" ? "4.0" : "3.1", "record " + std::to_string(i));
    }
    machine.fs().write_file(parameter_file, before);
    uint16_t space_before = 0, space_after = 0;
    EXPECT_EQ(in_suite([&](const Locations& where) {
                  Text key = text("ekdosi");
                  Text value = text("4.0");
                  space_before = string_space_used();
                  set_parameter(where.dat_dir, where.tmp_dir, key, value);
                  space_after = string_space_used();
              }),
              "");
    EXPECT_EQ(file(parameter_file), after);
    EXPECT_EQ(space_after, space_before);
}

} // namespace
} // namespace vorni
