// Find-first and find-next of the simulated PC: DOS's wildcard rules in 8.3
// form, the attribute filter, and the errors when nothing is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace {

using namespace vorni;

std::vector<std::string> all_found(const char* pattern, uint16_t attributes = 0) {
    std::vector<std::string> names;
    FindData data{};
    if (!dos_find_first(pattern, attributes, data).ok()) return names;
    do names.emplace_back(data.name);
    while (dos_find_next(data).ok());
    return names;
}

class FindFirst : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"A01.ZIP", "U401.ZIP", "B2.ZIP", "VORNI040.EXE", "VORNIVRS.TMP",
                                 "VORNI", "README", "ABCD.ZIPX", "X.Z"})
            machine.fs().write_file(std::string("C:\\DOWN\\") + name, "data");
    }
    sim::Machine machine;
};

struct WildcardCase {
    const char* pattern;
    std::vector<std::string> found;
};

TEST_F(FindFirst, MatchesAsDosComparesEightThreeNames) {
    const WildcardCase cases[] = {
        // '?' also matches the blanks that pad a short name.
        {"C:\\DOWN\\???.ZIP", {"A01.ZIP", "B2.ZIP"}},
        {"C:\\DOWN\\VORNI*.*", {"VORNI040.EXE", "VORNIVRS.TMP", "VORNI"}},
        {"C:\\DOWN\\*.*",
         {"A01.ZIP", "U401.ZIP", "B2.ZIP", "VORNI040.EXE", "VORNIVRS.TMP", "VORNI", "README",
          "ABCD.ZIP", "X.Z"}},
        // '*' alone leaves the extension blank: only names without one.
        {"C:\\DOWN\\*", {"VORNI", "README"}},
        // The name part ends at the eighth character, the extension at the third.
        {"C:\\DOWN\\VORNI040X.EXEY", {"VORNI040.EXE"}},
        {"C:\\DOWN\\*.Z??", {"A01.ZIP", "U401.ZIP", "B2.ZIP", "ABCD.ZIP", "X.Z"}},
        {"c:\\down\\vorni*.t?p", {"VORNIVRS.TMP"}},
        // What follows a '*' in its part counts for nothing.
        {"C:\\DOWN\\*IVRS.TMP", {"VORNIVRS.TMP"}},
    };
    for (const WildcardCase& c : cases) {
        std::vector<std::string> found = all_found(c.pattern);
        std::vector<std::string> expected = c.found;
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.pattern;
    }
}

TEST_F(FindFirst, AttributeZeroFindsOnlyNormalAndReadOnlyFiles) {
    machine.fs().write_file("C:\\DOWN\\RO.ZIP", "", attribute_read_only);
    machine.fs().write_file("C:\\DOWN\\HID.ZIP", "", attribute_hidden);
    machine.fs().write_file("C:\\DOWN\\SYS.ZIP", "", attribute_system);
    machine.fs().make_directory("C:\\DOWN\\DIR.ZIP");
    EXPECT_EQ(all_found("C:\\DOWN\\??S.ZIP"), std::vector<std::string>{});
    EXPECT_EQ(all_found("C:\\DOWN\\R?.ZIP"), std::vector<std::string>{"RO.ZIP"});
    EXPECT_EQ(all_found("C:\\DOWN\\??S.ZIP", attribute_system),
              std::vector<std::string>{"SYS.ZIP"});
    EXPECT_EQ(all_found("C:\\DOWN\\DIR.*", attribute_directory),
              std::vector<std::string>{"DIR.ZIP"});
}

TEST_F(FindFirst, NothingFoundGivesDosErrors) {
    struct Case {
        const char* pattern;
        DosError error;
    };
    const Case cases[] = {
        {"C:\\DOWN\\*.ARJ", DosError::no_more_files},
        // Even a name without wildcards that is not there is "no more files".
        {"C:\\DOWN\\NONE.ZIP", DosError::no_more_files},
        {"C:\\NODIR\\*.*", DosError::path_not_found},
        {"Q:\\*.*", DosError::path_not_found},
    };
    for (const Case& c : cases) {
        FindData data{};
        EXPECT_EQ(dos_find_first(c.pattern, 0, data).error, c.error) << c.pattern;
        EXPECT_EQ(dos_extended_error().code, uint16_t(c.error)) << c.pattern;
    }
}

TEST_F(FindFirst, DeletingEachFileFoundVisitsEveryMatch) {
    // The program deletes each file as find-next hands it over.
    std::vector<std::string> deleted;
    FindData data{};
    ASSERT_TRUE(dos_find_first("C:\\DOWN\\*.ZIP", 0, data).ok());
    do {
        deleted.emplace_back(data.name);
        ASSERT_TRUE(dos_delete((std::string("C:\\DOWN\\") + data.name).c_str()).ok());
    } while (dos_find_next(data).ok());
    EXPECT_EQ(deleted, (std::vector<std::string>{"A01.ZIP", "U401.ZIP", "B2.ZIP", "ABCD.ZIP"}));
    EXPECT_EQ(dos_extended_error().code, uint16_t(DosError::no_more_files));
    EXPECT_EQ(all_found("C:\\DOWN\\*.ZIP"), std::vector<std::string>{});
}

TEST_F(FindFirst, FillsSizeAndAttributeOfTheFileFound) {
    machine.fs().write_file("C:\\DOWN\\BIG.DAT", std::string(70000, 'x'), attribute_read_only);
    FindData data{};
    ASSERT_TRUE(dos_find_first("C:\\DOWN\\BIG.DAT", 0, data).ok());
    EXPECT_STREQ(data.name, "BIG.DAT");
    EXPECT_EQ(data.size, 70000u);
    EXPECT_EQ(data.attribute, attribute_read_only);
}

} // namespace
