// Full DOS names: drive, current directory, capitals, 8.3, "." and "..",
// refused bytes, wildcards and the length limit.
#include <ostream>
#include <string>

#include "params/full_file_name.h"
#include "platform/sim/faults.h"
#include "text_test_support.h"

namespace vorni {
namespace {

using namespace std::string_literals;

// Passes names to full_file_name on a simulated PC and expects either the full name or the message
// of the failure that ended the call. The fixture folds both outcomes into one string, so a table
// row needs a single expected value. The rows rely on C:\SUITE being the current directory and on
// the drive D that the fixture adds. Two further tests cover refused bytes and a current directory
// that DOS fails to give.
struct NameCase {
    std::string name;
    bool wildcards_allowed;
    std::string full_name; // or the failure message
};

// GoogleTest finds this by argument-dependent lookup and shows the name in place of the raw bytes
// of the case.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string bad = "Bad file name";

std::string repeat(const std::string& part, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += part;
    return s;
}

// Without a dot, characters past the eighth spill into the extension, which is cut at three:
// ABCDEFGHIJKLMN gives ABCDEFGH.IJK. With a dot, a first part longer than eight is refused, while
// a long extension is still cut.
const NameCase name_cases[] = {
    {"path.dat", false, "C:\\SUITE\\PATH.DAT"},
    {"c:path.dat", false, "C:\\SUITE\\PATH.DAT"},
    {"\\_dat\\stelmida.dat", false, "C:\\_DAT\\STELMIDA.DAT"},
    {"c:/suite/_tmp/x", false, "C:\\SUITE\\_TMP\\X"},
    {"d:x.y", false, "D:\\X.Y"},
    {"D:\\deep\\x", false, "D:\\DEEP\\X"},
    {"ABCDEFGHIJ", false, "C:\\SUITE\\ABCDEFGH.IJ"},
    {"ABCDEFGHIJKLMN", false, "C:\\SUITE\\ABCDEFGH.IJK"},
    {"NAME.TEXT", false, "C:\\SUITE\\NAME.TEX"},
    {"abcdefghij\\x", false, "C:\\SUITE\\ABCDEFGH.IJ\\X"},
    {"ABCDEFGH.TXT", false, "C:\\SUITE\\ABCDEFGH.TXT"},
    {"A.B.C", false, bad},
    {"ABCDEFGHIJ.TXT", false, bad},
    {"a..b", false, bad},
    {".\\x", false, "C:\\SUITE\\X"},
    {"..\\x", false, "C:\\X"},
    {"c:\\a\\.\\b\\..\\..\\x", false, "C:\\X"},
    {"..\\..\\x", false, bad},
    {"\\..", false, bad},
    {"x\\", false, "C:\\SUITE\\X\\"},
    {"\x84\xa7\xa0.\x98\xe1", false, "C:\\SUITE\\\x84\xa7\xa0.\x98\xe1"},
    {"a b", false, "C:\\SUITE\\A B"},
    {"*.dat", false, bad},
    {"a?", false, bad},
    {"*.dat", true, "C:\\SUITE\\*.DAT"},
    {"\\d*\\x", false, "C:\\D*\\X"},
    {"ab:c", false, bad},
    {"a\x1f", false, bad},
    {"a\x7f", false, "C:\\SUITE\\A\x7f"},
    {"q:x", false, "Device unavailable"},
    {"1:x", false, "Device unavailable"},
    // 3 + 13 * 9 + 9 = 129 characters, and one more.
    {"\\" + repeat("AAAAAAAA\\", 13) + "ABCDEFG.X", false,
     "C:\\" + repeat("AAAAAAAA\\", 13) + "ABCDEFG.X"},
    {"\\" + repeat("AAAAAAAA\\", 13) + "ABCDEFGH.X", false, bad},
    // Only the result counts: a long way down and up again is fine.
    {"\\" + repeat("AAAAAAAA\\", 20) + repeat("..\\", 20) + "X", false, "C:\\X"},
};

class NameRun : public test::SimulatedPc {
  protected:
    NameRun() {
        // Without this drive the d: rows would end in "Device unavailable", as q: does.
        machine.fs().add_drive('D');
        machine.fs().make_directory("D:\\DEEP");
    }

    std::string full_name_of(const std::string& name, bool wildcards_allowed) {
        std::string result;
        // run gives the failure message, or an empty string when the call came through; result is
        // filled in the second case.
        std::string failure = run([&] {
            result = test::as_string(full_file_name(test::as_text(name), wildcards_allowed));
        });
        return failure.empty() ? result : failure;
    }
};

class FileNames : public NameRun, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNames, BecomeFullDosNames) {
    const NameCase& c = GetParam();
    EXPECT_EQ(full_name_of(c.name, c.wildcards_allowed), c.full_name) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, FileNames, ::testing::ValuesIn(name_cases));

TEST_F(NameRun, EveryRefusedByteIsRefused) {
    // The s suffix makes a std::string, so the loop does not also visit the literal's closing zero
    // byte.
    for (char byte : "\"+,;<=>[]|\x01\x09\x0d"s)
        EXPECT_EQ(full_name_of("a"s + byte + "b", false), bad) << int(byte);
}

TEST_F(NameRun, CurrentDirectoryThatDosCannotGiveIsDeviceUnavailable) {
    sim::FaultId id = machine.faults().add(
        {.service = sim::ServiceId::current_directory, .error = DosError::invalid_drive});
    EXPECT_EQ(full_name_of("path.dat", false), "Device unavailable");
    // Shows that the message came from the injected error, met once.
    EXPECT_EQ(machine.faults().hits(id), 1u);
    // A name from the root asks for no current directory.
    EXPECT_EQ(full_name_of("\\path.dat", false), "C:\\PATH.DAT");
}

} // namespace
} // namespace vorni
