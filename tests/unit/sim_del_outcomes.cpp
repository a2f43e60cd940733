// The simulated interpreter's DEL against FreeCOM's: the cases of
// tests/dos/del_outcomes.txt (recorded on FreeDOS by run_del_outcomes.py),
// each a DEL line with keys typed ahead, replayed on the same directory and
// compared with what FreeDOS left: the directory's names and the keys the
// BIOS's buffer still holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/command_interpreter.h"
#include "platform/sim/machine.h"

namespace vorni::test {
namespace {

constexpr char case_dir[] = "C:\\DIR";

// A case's directory: A.TXT, B, the read-only R.TXT, the hidden H.TXT, the
// system file S.TXT and SUB\X.TXT.
void lay_out(sim::FileSystem& fs) {
    const std::string dir = case_dir;
    fs.write_file(dir + "\\A.TXT", "data");
    fs.write_file(dir + "\\B", "data");
    fs.write_file(dir + "\\R.TXT", "data", attribute_read_only | attribute_archive);
    fs.write_file(dir + "\\H.TXT", "data", attribute_hidden | attribute_archive);
    fs.write_file(dir + "\\S.TXT", "data", attribute_system | attribute_archive);
    fs.write_file(dir + "\\SUB\\X.TXT", "data");
}

// The BIOS's word for each key of the recording's notation, as TYPEAHD.COM
// puts it: '^' Enter, '_' the space bar, '~' the Up key, else the character.
uint16_t key_word(char key) {
    switch (key) {
    case '^': return 0x1C0D;
    case '_': return 0x3920;
    case '~': return 0x4800;
    default: return uint8_t(key);
    }
}

// The characters of the keys left, written as KEYSLEFT.COM's are recorded.
std::string keys_left(const sim::KeyBuffer& buffer) {
    std::string text;
    for (uint16_t word : buffer.buffer()) {
        const char c = char(word & 0xFF);
        text += c == '\r' ? '^' : c == ' ' ? '_' : (c == 0 || c == '\xE0') ? '~' : c;
    }
    return text.empty() ? "-" : text;
}

std::string names_left(sim::FileSystem& fs) {
    std::vector<std::string> names;
    for (const std::string& name : fs.list(case_dir)) {
        names.push_back(name);
        const std::string full = std::string(case_dir) + "\\" + name;
        if (fs.resolve(full).entry->is_directory())
            for (const std::string& inner : fs.list(full)) names.push_back(name + "\\" + inner);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "-" : text;
}

TEST(DelOutcomes, TheSimulatedInterpreterDeletesAndTakesKeysAsFreeCom) {
    std::ifstream recorded(VORNI_SOURCE_DIR "/tests/dos/del_outcomes.txt", std::ios::binary);
    ASSERT_TRUE(recorded) << "tests/dos/del_outcomes.txt is missing";
    unsigned cases = 0;
    for (std::string line; std::getline(recorded, line); ++cases) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        std::string argument, keys;
        words >> argument >> keys;
        argument.replace(argument.find("DIR"), 3, case_dir);

        sim::Machine machine;
        lay_out(machine.fs());
        machine.fs().add_drive('D');
        machine.redirect_stdout("D:\\OUT.TXT");
        if (keys != "-")
            for (char key : keys) machine.key_buffer().put(key_word(key));
        sim::ProgramStart start;
        start.tail = "/C del " + argument;
        (void)sim::run_command_interpreter(machine, start);

        const std::string outcome = line.substr(0, line.find(" -> ")) + " -> " +
                                    names_left(machine.fs()) +
                                    "; keys left: " + keys_left(machine.key_buffer());
        EXPECT_EQ(outcome, line);
    }
    EXPECT_GT(cases, 0u);
}

} // namespace
} // namespace vorni::test
