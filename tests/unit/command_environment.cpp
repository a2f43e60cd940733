// The simulated PC's environment as the command interpreter lookup and the
// hand-off see it: DOSBox's two strings at start, changed as SET changes
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace vorni::test {
namespace {

using Strings = std::vector<std::string>;

struct SetCase {
    const char* set;
    Strings after;
};

TEST(Environment, StartsAsDosBoxsAndChangesAsSetDoes) {
    const SetCase cases[] = {
        {"PROBE=1", {"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM", "PROBE=1"}},
        {"COMSPEC=C:\\MY.COM", {"PATH=Z:\\", "COMSPEC=C:\\MY.COM"}},
        {"COMSPEC=", {"PATH=Z:\\"}},
        {"comspec=Z:\\COMMAND.COM",
         {"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM", "comspec=Z:\\COMMAND.COM"}},
        {"NOTSET=", {"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM"}},
    };
    for (const SetCase& c : cases) {
        sim::Machine machine;
        ASSERT_EQ(machine.environment(), (Strings{"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM"}));
        machine.set_environment_string(c.set);
        SCOPED_TRACE(c.set);
        EXPECT_EQ(machine.environment(), c.after);
    }
}

} // namespace
} // namespace vorni::test
