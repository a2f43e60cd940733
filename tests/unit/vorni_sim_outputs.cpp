// The files vorni-sim writes beside the drives (--trace, --printout, the
// pictures of --frames): refused before the run when they are a drive's
// file by any name or would be made in a drive's directory, or cannot be
// written at all; a file outside is emptied only when it is written.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/host_tree/host_tree.h"
#include "tests/unit/host_tree_support.h"
#include "tools/vorni_sim/output_files.h"

namespace {

namespace fs = std::filesystem;
using namespace vorni;
using test::host_states;
using test::read_host;
using test::write_host;

// Each test gets a drive directory with one file, PATH.DAT, and beside it a directory out whose
// links lead back into the drive by different routes. The tests open outputs against the loaded
// trees and look at the host files afterwards.
class OutputFiles : public test::ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        tree = scratch / "C";
        out = scratch / "out";
        write_host(tree / "SUITE" / "PATH.DAT", "C:\\SUITE\\");
        write_host(out / "old.txt", "old");
        fs::create_symlink(tree / "SUITE" / "PATH.DAT", out / "file-link");
        // A hard link has a path of its own outside the drive and nothing to resolve, so comparing
        // paths cannot show that it is PATH.DAT; the file's identity has to.
        fs::create_hard_link(tree / "SUITE" / "PATH.DAT", out / "hard-link");
        fs::create_directory_symlink(tree / "SUITE", out / "dir-link");
        fs::create_symlink(out / "none", out / "dangling");
        ASSERT_EQ(::mkfifo((out / "fifo").c_str(), 0666), 0);
        // Loaded last, so that the tree already holds PATH.DAT when outputs are checked against
        // it.
        trees.push_back(sim::HostTree::load(tree));
    }

    fs::path tree, out;
    std::vector<sim::HostTree> trees;
};

struct RefusedOutput {
    const char* path; // below the scratch directory
    const char* says;
};

// A new name inside the drive is refused for its place, an existing drive file for what it is,
// whichever link leads there. The last four lie outside the drive and are refused because they
// cannot be written as files.
const RefusedOutput refused_files[] = {
    {"C/SUITE/TRACE.TXT", "in the drive directory"},
    {"C/TRACE.TXT", "in the drive directory"},
    {"C/SUITE/PATH.DAT", "the drive file"},
    {"out/file-link", "the drive file"},
    {"out/hard-link", "the drive file"},
    {"out/dir-link/TRACE.TXT", "in the drive directory"},
    {"out/none/trace.txt", "No such file or directory"},
    {"out", "a directory"},
    {"out/dangling", "a symbolic link to nothing"},
    {"out/fifo", "a FIFO that nothing reads"},
};

TEST_F(OutputFiles, AFileOfADriveOrInOneIsRefused) {
    const test::HostStates tree_before = host_states(tree);
    for (const RefusedOutput& refused : refused_files) {
        SCOPED_TRACE(refused.path);
        // ADD_FAILURE does not end the test, so the remaining paths are still tried after one is
        // wrongly opened.
        try {
            tool::OutputFile::open(scratch / refused.path, trees);
            ADD_FAILURE() << "opened";
        } catch (const tool::OutputRefusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find(refused.says), std::string::npos)
                << refusal.what();
        }
        // Checked within the loop, so that a file made or changed by a refused open is reported
        // with the path that caused it.
        EXPECT_EQ(host_states(tree), tree_before);
    }
}

TEST_F(OutputFiles, AFileOutsideIsEmptiedOnlyWhenWritten) {
    // Opening alone must leave the old bytes: a run that ends before it writes its output then
    // costs the user nothing.
    tool::OutputFile old = tool::OutputFile::open(out / "old.txt", trees);
    EXPECT_EQ(read_host(out / "old.txt"), "old");
    ASSERT_TRUE(old.write("new"));
    EXPECT_EQ(read_host(out / "old.txt"), "new");

    tool::OutputFile made = tool::OutputFile::open(out / "made.txt", trees);
    ASSERT_TRUE(made.write("made"));
    EXPECT_EQ(read_host(out / "made.txt"), "made");

    // A device is taken as it is: --trace /dev/null.
    tool::OutputFile null = tool::OutputFile::open("/dev/null", trees);
    EXPECT_TRUE(null.write("gone"));
}

TEST_F(OutputFiles, TheFramesDirectoryIsMadeOutsideTheDrivesOnly) {
    const test::HostStates tree_before = host_states(tree);
    // Neither FRAMES nor NEW exists in the first path, so the refusal has to come from the part
    // that does exist, the drive directory C. In the last one a plain file stands where a
    // directory is needed.
    for (const auto& [path, says] : {std::pair{"C/FRAMES/NEW", "in the drive directory"},
                                     std::pair{"C/SUITE", "in the drive directory"},
                                     std::pair{"out/dir-link/FRAMES", "in the drive directory"},
                                     std::pair{"out/old.txt/frames", "Not a directory"}}) {
        SCOPED_TRACE(path);
        try {
            tool::OutputDirectory::open(scratch / path, trees);
            ADD_FAILURE() << "opened";
        } catch (const tool::OutputRefusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find(says), std::string::npos) << refusal.what();
        }
    }
    // Also shows that C/FRAMES was not made on the way to refusing C/FRAMES/NEW.
    EXPECT_EQ(host_states(tree), tree_before);

    // None of a, b and frames exists yet; opening the directory makes all three, before any
    // picture is written.
    const tool::OutputDirectory frames =
        tool::OutputDirectory::open(out / "a" / "b" / "frames", trees);
    EXPECT_TRUE(fs::is_directory(out / "a" / "b" / "frames"));
    tool::OutputFile frame = tool::OutputFile::open_in(frames, "frame-1.png", trees);
    ASSERT_TRUE(frame.write("png"));
    EXPECT_EQ(read_host(out / "a" / "b" / "frames" / "frame-1.png"), "png");

    // A picture's name in it that leads into a drive is refused too.
    fs::create_symlink(tree / "SUITE" / "PATH.DAT", out / "a" / "b" / "frames" / "frame-2.png");
    fs::create_hard_link(tree / "SUITE" / "PATH.DAT", out / "a" / "b" / "frames" / "frame-3.png");
    // open_in refuses frame-2.png for being a symbolic link, whereas OutputFile::open above names
    // the drive file that file-link leads to. The hard link is refused as the drive file in both.
    for (const auto& [name, says] : {std::pair{"frame-2.png", "a symbolic link"},
                                     std::pair{"frame-3.png", "the drive file"}}) {
        SCOPED_TRACE(name);
        try {
            tool::OutputFile::open_in(frames, name, trees);
            ADD_FAILURE() << "opened";
        } catch (const tool::OutputRefusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find(says), std::string::npos) << refusal.what();
        }
    }
    EXPECT_EQ(host_states(tree), tree_before);
}

} // namespace
