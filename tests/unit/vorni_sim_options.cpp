// vorni-sim's command line: a key script is a plain file read without
// waiting (a directory or a FIFO is refused, and a FIFO never holds the
// parse up); --frames may name a directory still to be made.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/unit/host_tree_support.h"
#include "tools/vorni_sim/options.h"

namespace {

namespace fs = std::filesystem;
using namespace vorni;

class CommandLine : public test::ScratchDir {
  protected:
    tool::ParsedCommandLine parse(std::vector<std::string> extra) {
        std::vector<std::string> words = {"--drive", "C=" + scratch.string(), "--cwd", "C:\\"};
        words.insert(words.end(), extra.begin(), extra.end());
        held_ = words;
        const std::vector<std::string_view> views(held_.begin(), held_.end());
        return tool::parse_command_line(views);
    }

  private:
    std::vector<std::string> held_;
};

TEST_F(CommandLine, AKeyScriptIsAPlainFileOfKeyLines) {
    test::write_host(scratch / "keys.txt", "# two keys\n3:ctrl+break\r\n\nt5:pause\n");
    test::write_host(scratch / "bad.txt", "3:ctrl+break\nnever:a\n");
    test::write_host(scratch / "big.txt", std::string((1 << 20) + 1, '#'));
    fs::create_directory(scratch / "dir");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0666), 0);

    const tool::ParsedCommandLine good = parse({"--keys", (scratch / "keys.txt").string()});
    EXPECT_EQ(good.error, "");
    ASSERT_EQ(good.settings.keys.size(), 2u);
    EXPECT_EQ(good.settings.keys[1].text, "t5:pause");

    for (const auto& [file, says] :
         {std::pair{"dir", "not a plain file"}, std::pair{"fifo", "not a plain file"},
          std::pair{"none", "No such file or directory"}, std::pair{"big.txt", "more than 1 MB"},
          std::pair{"bad.txt", "bad.txt line 2: --key takes"}}) {
        SCOPED_TRACE(file);
        const std::string error = parse({"--keys", (scratch / file).string()}).error;
        EXPECT_NE(error.find(says), std::string::npos) << error;
    }
}

// A drive's directory that cannot be looked at is refused, not a crash
// (found by the fuzzer: a link to itself).
TEST_F(CommandLine, ADriveThatIsALinkToItselfIsRefused) {
    fs::create_directory_symlink("LOOP", scratch / "LOOP");
    const std::string error = parse({"--drive", "D=" + (scratch / "LOOP").string()}).error;
    EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
}

TEST_F(CommandLine, FramesMayGoIntoADirectoryToBeMade) {
    const tool::ParsedCommandLine parsed =
        parse({"--frames", (scratch / "new" / "frames").string()});
    EXPECT_EQ(parsed.error, "");
    EXPECT_FALSE(fs::exists(scratch / "new")); // made by the run, once the drives are checked
}

} // namespace
