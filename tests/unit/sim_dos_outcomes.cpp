// The simulated PC answers a fixed list of DOS calls as FreeDOS does: the
// same calls (tests/dos/file_outcomes.cpp) on the same tree, compared line
// by line with the answers recorded on FreeDOS.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sim/machine.h"
#include "tests/dos/file_outcomes.h"

namespace {

using namespace vorni;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DosOutcomes, TheSimulatedPcAnswersAsFreeDos) {
    std::ifstream recorded(VORNI_SOURCE_DIR "/tests/dos/file_outcomes.txt", std::ios::binary);
    ASSERT_TRUE(recorded) << "tests/dos/file_outcomes.txt is missing";
    const std::string expected{std::istreambuf_iterator<char>(recorded), {}};

    sim::Machine machine;
    sim::FileSystem& fs = machine.fs();
    // The second drive as a 720 KB floppy: 1,024-byte clusters, 112 root
    // entries, and \SUB.
    fs.add_drive('D');
    fs.set_free_bytes('D', 712 * 1024); // 713 clusters, one of them SUB's
    fs.set_cluster_bytes('D', 1024);
    fs.set_root_entry_limit('D', 112);
    fs.make_directory("D:\\SUB");
    // The tree in FreeDOS's directory order (see file_outcomes.h).
    fs.make_directory("C:\\P\\TMP");
    fs.make_directory("C:\\P\\DOWN");
    fs.write_file("C:\\P\\PATH.DAT", "C:\\P\\");
    fs.write_file("C:\\P\\RO.DAT", "kept", attribute_read_only | attribute_archive);
    fs.write_file("C:\\P\\HID.DAT", "", attribute_hidden | attribute_archive);
    for (const char* name : {"A01.ZIP", "ABCD.ZIP", "B2.ZIP", "README", "U401.ZIP", "VORNI",
                             "VORNI040.EXE", "VORNIVRS.TMP", "X.Z"})
        fs.write_file(std::string("C:\\P\\DOWN\\") + name, "data");
    machine.redirect_stdout("C:\\OUT.TXT");

    machine.run_function(write_file_outcomes);

    const std::vector<std::string> want = lines_of(expected);
    const std::vector<std::string> got = lines_of(fs.read_file("C:\\OUT.TXT").value_or(""));
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]);
}

} // namespace
