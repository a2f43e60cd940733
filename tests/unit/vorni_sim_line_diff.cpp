// The unified diffs of the dry run, against GNU diff and patch: the same
// hunks where the shortest edit is unique, and for random texts a diff
// that patch applies to give the new text, with as few changed lines as
// diff --minimal finds.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/host_tree_support.h"
#include "tools/vorni_sim/line_diff.h"

namespace {

namespace fs = std::filesystem;
using namespace vorni;
using test::read_host;
using test::write_host;

// Runs the command through the shell and returns its standard output, or "" when no pipe opens.
// The exit status is not passed on: diff ends with 1 whenever the texts differ, so callers judge
// by the text alone.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

class LineDiff : public test::ScratchDir {
  protected:
    // GNU diff's hunks, less its two header lines.
    std::string gnu_hunks(const std::string& before, const std::string& after,
                          const char* options = "-u") {
        write_host(scratch / "before", before);
        write_host(scratch / "after", after);
        const std::string diff =
            output_of(std::string("diff ") + options + " '" + (scratch / "before").string() +
                      "' '" + (scratch / "after").string() + "'");
        // Steps over the --- and +++ lines, which carry scratch paths and file times. For equal
        // texts diff prints nothing, the loop is not entered and the result is "".
        size_t start = 0;
        for (int header = 0; header < 2 && start < diff.size(); ++header)
            start = diff.find('\n', start) + 1;
        return diff.substr(start);
    }
};

std::string numbered(int from, int to, const std::string& tail = "\r\n") {
    std::string text;
    for (int n = from; n <= to; ++n) text += "line " + std::to_string(n) + tail;
    return text;
}

struct DiffCase {
    const char* what;
    std::string before, after;
};

TEST_F(LineDiff, GivesTheHunksGnuDiffGives) {
    const DiffCase cases[] = {
        {"one line changed", numbered(1, 10), numbered(1, 4) + "new\r\n" + numbered(6, 10)},
        {"a record added at the end", numbered(1, 4), numbered(1, 5)},
        {"the first line removed", numbered(1, 9), numbered(2, 9)},
        {"two changes six lines apart: one hunk", numbered(1, 20),
         numbered(1, 2) + "x\r\n" + numbered(4, 9) + "y\r\n" + numbered(11, 20)},
        {"two changes seven lines apart: two hunks", numbered(1, 20),
         numbered(1, 2) + "x\r\n" + numbered(4, 10) + "y\r\n" + numbered(12, 20)},
        {"a created file", "", numbered(1, 3)},
        {"a deleted file", numbered(1, 3), ""},
        {"no newline at the end of the old", "a\nb", "a\nc\n"},
        {"no newline at the end of either", "a\nb", "a\nc"},
        {"a line feed added at the end", "a\nb", "a\nb\n"},
        {"only a carriage return changed", "a\r\nb\r\n", "a\nb\r\n"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.what);
        // unified_diff returns an optional, and an empty one never equals a string, so giving up
        // fails here too.
        EXPECT_EQ(tool::unified_diff(c.before, c.after), gnu_hunks(c.before, c.after));
    }
    EXPECT_EQ(tool::unified_diff(numbered(1, 5), numbered(1, 5)), "");
}

// Counts by the first character of each line, so the hunks must come without file headers: --- and
// +++ would count as two changes.
size_t changed_lines(const std::string& hunks) {
    size_t count = 0;
    for (size_t at = 0; at < hunks.size(); at = hunks.find('\n', at) + 1) {
        if ((hunks[at] == '+' || hunks[at] == '-')) ++count;
        // After a last line without a newline, npos + 1 would wrap to 0 and the loop would start
        // over.
        if (hunks.find('\n', at) == std::string::npos) break;
    }
    return count;
}

TEST_F(LineDiff, PatchTurnsTheOldTextIntoTheNewWithFewestChanges) {
    // The fixed seed gives the same texts on every run. Up to 29 lines of just "a" or "b" repeat a
    // lot, and about one text in four ends without a newline.
    std::mt19937 random(20240611);
    const auto text = [&] {
        std::string t;
        for (int n = int(random() % 30); n > 0; --n) t += "ab"[random() % 2] + std::string("\n");
        if (random() % 4 == 0) t += "end";
        return t;
    };
    for (int round = 0; round < 60; ++round) {
        const std::string before = text(), after = text();
        SCOPED_TRACE(before + "|" + after);
        const std::optional<std::string> hunks = tool::unified_diff(before, after);
        ASSERT_TRUE(hunks);
        // Only the counts are compared, because repeated lines often allow several shortest edits.
        EXPECT_EQ(changed_lines(*hunks), changed_lines(gnu_hunks(before, after, "-u --minimal")));
        write_host(scratch / "old", before);
        write_host(scratch / "patch", "--- old\n+++ new\n" + *hunks);
        output_of("patch -s -o '" + (scratch / "new").string() + "' '" +
                  (scratch / "old").string() + "' < '" + (scratch / "patch").string() + "' 2>&1");
        EXPECT_EQ(read_host(scratch / "new"), after);
        // Otherwise a later round in which patch writes nothing could read this round's result.
        fs::remove(scratch / "new");
    }
}

TEST_F(LineDiff, GivesUpOnTooManyChangedLines) {
    std::string before, after;
    for (int n = 0; n < 3000; ++n) before += "a" + std::to_string(n) + "\n";
    for (int n = 0; n < 3000; ++n) after += "b" + std::to_string(n) + "\n";
    // The texts share no line, so the shortest edit has 6000 changed lines. The text below differs
    // from the old one by one line removed and two added.
    EXPECT_FALSE(tool::unified_diff(before, after));
    // A long file with few changes is shown.
    EXPECT_TRUE(tool::unified_diff(before, "changed\n" + before.substr(3) + after.substr(0, 3)));
}

} // namespace
