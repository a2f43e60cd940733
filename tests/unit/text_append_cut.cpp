// Where append starts writing and what write_new leaves of an old file.
#include <optional>
#include <string>

#include "params/text_file.h"
#include "text_test_support.h"

namespace vorni {
namespace {

const std::string record_bytes = "\"k\",\"v\",\"d\"\r\n";

class AppendAndCut : public test::SimulatedPc {
  protected:
    // Opens C:\SUITE\T.DAT in `mode`, writes the record k, v, d unless told
    // not to, closes it; the failure or "".
    std::string write_in(TextFileMode mode, bool with_record = true) {
        return run([&] {
            TextFile file;
            open_text_file(file, text("t.dat"), mode);
            if (with_record) write_record(file, ParameterRecord{text("k"), text("v"), text("d")});
            close_text_file(file);
        });
    }
};

struct AppendCase {
    const char* label;
    std::optional<std::string> before; // nothing: no such file
    std::string after;
};

TEST_F(AppendAndCut, AppendStartsAtTheCtrlZOfTheLastBytesOrAtTheEnd) {
    const std::string long_tail(200, 'b');
    const AppendCase cases[] = {
        {"missing file is created", std::nullopt, record_bytes},
        {"empty file written from offset 0", "", record_bytes},
        {"no Ctrl-Z: at the end", "x\r\n", "x\r\n" + record_bytes},
        {"Ctrl-Z at the end overwritten", "x\r\n\x1a", "x\r\n" + record_bytes},
        {"first of two Ctrl-Z", "x\x1a\x1a", "x" + record_bytes},
        {"bytes behind the Ctrl-Z that the record does not cover stay",
         "ab\x1a" + std::string(20, 'z'), "ab" + record_bytes + std::string(20 - 12, 'z')},
        {"Ctrl-Z 128 bytes before the end is found", "\x1a" + std::string(127, 'c'),
         record_bytes + std::string(127 - 12, 'c')},
        {"Ctrl-Z more than 128 bytes before the end: at the end", "a\x1a" + long_tail,
         "a\x1a" + long_tail + record_bytes},
    };
    for (const AppendCase& c : cases) {
        if (machine.fs().exists("C:\\SUITE\\T.DAT")) machine.fs().remove("C:\\SUITE\\T.DAT");
        if (c.before) machine.fs().write_file("C:\\SUITE\\T.DAT", *c.before);
        EXPECT_EQ(write_in(TextFileMode::append), "") << c.label;
        EXPECT_EQ(file("C:\\SUITE\\T.DAT"), c.after) << c.label;
    }
}

TEST_F(AppendAndCut, WriteNewLeavesExactlyWhatWasWritten) {
    machine.fs().write_file("C:\\SUITE\\T.DAT", std::string(1000, 'o'));
    EXPECT_EQ(write_in(TextFileMode::write_new), "");
    EXPECT_EQ(file("C:\\SUITE\\T.DAT"), record_bytes);

    machine.fs().write_file("C:\\SUITE\\T.DAT", std::string(1000, 'o'));
    EXPECT_EQ(write_in(TextFileMode::write_new, false), "");
    EXPECT_EQ(file("C:\\SUITE\\T.DAT"), "");

    machine.fs().remove("C:\\SUITE\\T.DAT");
    EXPECT_EQ(write_in(TextFileMode::write_new), "");
    EXPECT_EQ(file("C:\\SUITE\\T.DAT"), record_bytes);
}

// The old content stays on disk while the new bytes wait in the buffer.
TEST_F(AppendAndCut, OldContentStaysUntilTheFirstWriteOut) {
    machine.fs().write_file("C:\\SUITE\\T.DAT", "old");
    std::optional<std::string> seen_while_open;
    EXPECT_EQ(run([&] {
                  TextFile file;
                  open_text_file(file, text("t.dat"), TextFileMode::write_new);
                  write_record(file, ParameterRecord{text("k"), text("v"), text("d")});
                  seen_while_open = machine.fs().read_file("C:\\SUITE\\T.DAT");
                  close_text_file(file);
              }),
              "");
    EXPECT_EQ(seen_while_open, "old");
    EXPECT_EQ(file("C:\\SUITE\\T.DAT"), record_bytes);
}

} // namespace
} // namespace vorni
