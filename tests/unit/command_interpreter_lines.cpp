// The simulated PC's command interpreter: the copy and del lines the
// program hands it, with DOS's wildcard rules and MS-DOS's texts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/command_interpreter.h"
#include "platform/sim/machine.h"

namespace vorni::test {
namespace {

using Names = std::vector<std::string>;

struct LineCase {
    const char* line;
    std::string output;
    Names suite_after;     // C:\SUITE
    Names down_after;      // C:\DOWN
    const char* keys = ""; // typed ahead into the BIOS's buffer
};

// C:\SUITE holds VORNI040.EXE, VORNIVRS.TMP, VORN.TXT, XVORNI.EXE and
// _TMP\MORVAK02.EXE; C:\DOWN holds A01.ZIP, B02.ZIP, U401.ZIP, AB.ZIP,
// A01.ARJ and the read-only RO.ZIP. Drive D takes redirected output.
void lay_out(sim::Machine& machine) {
    sim::FileSystem& fs = machine.fs();
    for (const char* name :
         {"C:\\SUITE\\VORNI040.EXE", "C:\\SUITE\\VORNIVRS.TMP", "C:\\SUITE\\VORN.TXT",
          "C:\\SUITE\\XVORNI.EXE", "C:\\SUITE\\_TMP\\MORVAK02.EXE", "C:\\DOWN\\A01.ZIP",
          "C:\\DOWN\\B02.ZIP", "C:\\DOWN\\U401.ZIP", "C:\\DOWN\\AB.ZIP", "C:\\DOWN\\A01.ARJ"})
        fs.write_file(name, std::string("bytes of ") + name);
    fs.write_file("C:\\DOWN\\RO.ZIP", "kept", attribute_read_only);
    fs.add_drive('D'); // standard output goes here
    machine.set_current_drive('C');
    machine.set_current_directory('C', "\\SUITE");
}

const Names suite_before{"VORNI040.EXE", "VORNIVRS.TMP", "VORN.TXT", "XVORNI.EXE", "_TMP"};
const Names down_before{"A01.ZIP", "B02.ZIP", "U401.ZIP", "AB.ZIP", "A01.ARJ", "RO.ZIP"};
const std::string delete_all_question =
    "All files in directory will be deleted!\r\nAre you sure (Y/N)?";

TEST(CommandInterpreter, CopyAndDeleteLinesActAndReportAsMsDos) {
    const LineCase cases[] = {
        {"/C copy C:\\SUITE\\_tmp\\morvak02.exe C:\\SUITE",
         "        1 file(s) copied\r\n",
         {"VORNI040.EXE", "VORNIVRS.TMP", "VORN.TXT", "XVORNI.EXE", "_TMP", "MORVAK02.EXE"},
         down_before},
        {"/C copy C:\\SUITE\\_tmp\\morvak02.exe C:",
         "        1 file(s) copied\r\n",
         {"VORNI040.EXE", "VORNIVRS.TMP", "VORN.TXT", "XVORNI.EXE", "_TMP", "MORVAK02.EXE"},
         down_before},
        {"/C copy C:\\SUITE\\_tmp\\morvak02.obj C:\\SUITE",
         "File not found - C:\\SUITE\\_tmp\\morvak02.obj\r\n        0 file(s) copied\r\n",
         suite_before, down_before},
        {"/C copy C:\\SUITE\\VORN.TXT C:\\SUITE",
         "File cannot be copied onto itself\r\n        0 file(s) copied\r\n", suite_before,
         down_before},
        {"/C copy C:\\DOWN\\???.zip C:\\SUITE",
         "C:\\DOWN\\A01.ZIP\r\nC:\\DOWN\\B02.ZIP\r\nC:\\DOWN\\AB.ZIP\r\nC:\\DOWN\\RO.ZIP\r\n"
         "        4 file(s) copied\r\n",
         {"VORNI040.EXE", "VORNIVRS.TMP", "VORN.TXT", "XVORNI.EXE", "_TMP", "A01.ZIP", "B02.ZIP",
          "AB.ZIP", "RO.ZIP"},
         down_before},
        // Words and switches as the DOS interpreters split them (FreeCOM's
        // split and scanOption): a '/' begins a switch, ';' ends a word.
        {"/C copy C:\\SUITE\\_tmp\\morvak02.exe C:/SUITE/", "Invalid switch - /SUITE\r\n",
         suite_before, down_before},
        {"/C copy/y C:\\SUITE\\_tmp\\morvak02.exe;C:\\DOWN /",
         "        1 file(s) copied\r\n",
         suite_before,
         {"A01.ZIP", "B02.ZIP", "U401.ZIP", "AB.ZIP", "A01.ARJ", "RO.ZIP", "MORVAK02.EXE"}},
        {"/C del C:/DOWN/???.zip", "Invalid switch - /DOWN\r\n", suite_before, down_before},
        // A directory as the source stands for its files (FreeCOM's COPY).
        {"/C copy C:\\SUITE\\_tmp C:\\DOWN",
         "C:\\SUITE\\_TMP\\MORVAK02.EXE\r\n        1 file(s) copied\r\n",
         suite_before,
         {"A01.ZIP", "B02.ZIP", "U401.ZIP", "AB.ZIP", "A01.ARJ", "RO.ZIP", "MORVAK02.EXE"}},
        {"/C copy C:\\SUITE\\_tmp\\ C:\\DOWN",
         "C:\\SUITE\\_TMP\\MORVAK02.EXE\r\n        1 file(s) copied\r\n",
         suite_before,
         {"A01.ZIP", "B02.ZIP", "U401.ZIP", "AB.ZIP", "A01.ARJ", "RO.ZIP", "MORVAK02.EXE"}},
        {"/C del C:\\DOWN\\???.zip",
         "Access denied\r\n",
         suite_before,
         {"U401.ZIP", "A01.ARJ", "RO.ZIP"}},
        {"/C del ???.zip", "File not found\r\n", suite_before, down_before},
        {"/C del vorni*.*", "", {"VORN.TXT", "XVORNI.EXE", "_TMP"}, down_before},
        {"/C DEL C:\\SUITE\\_TMP\\MORVAK02.EXE", "", suite_before, down_before},
        {"/C del C:\\NODIR\\X.ZIP", "Path not found\r\n", suite_before, down_before},
        // A directory, a trailing backslash or "*.*" asks first and takes one
        // key, Y for yes, N or Enter for no, others passed over (FreeCOM's DEL).
        {"/C del C:\\DOWN",
         delete_all_question + "y\r\nAccess denied\r\n",
         suite_before,
         {"RO.ZIP"},
         "y"},
        {"/C del C:\\DOWN\\*.*", delete_all_question + "n\r\n", suite_before, down_before, "xn"},
        {"/C del C:\\DOWN\\", delete_all_question + "\r\n", suite_before, down_before, "\r"},
        {"/C del C:\\SUITE\\_TMP", delete_all_question + "Y\r\n", suite_before, down_before, "Y"},
        {"/C del C:\\NODIR\\*.*", delete_all_question + "Y\r\nPath not found\r\n", suite_before,
         down_before, "Y"},
        {"/C del Q:\\X.ZIP", "Invalid drive specification\r\n", suite_before, down_before},
        {"/C format c:", "Bad command or file name\r\n", suite_before, down_before},
        {"", "", suite_before, down_before},
    };
    for (const LineCase& c : cases) {
        sim::Machine machine;
        lay_out(machine);
        machine.redirect_stdout("D:\\OUT.TXT");
        machine.key_buffer().type_ahead(c.keys);
        sim::ProgramStart start;
        start.tail = c.line;
        EXPECT_EQ(sim::run_command_interpreter(machine, start), 0);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(machine.fs().read_file("D:\\OUT.TXT"), c.output);
        EXPECT_EQ(machine.fs().list("C:\\SUITE"), c.suite_after);
        EXPECT_EQ(machine.fs().list("C:\\DOWN"), c.down_after);
        EXPECT_EQ(machine.key_buffer().typed_ahead(), 0u);
    }
}

// The question reads standard input: a redirected file's bytes, or the
// BIOS's buffer, where a key must wait: no key ends the run as an error of
// the test, where a real interpreter would wait for ever.
TEST(CommandInterpreter, TheDeleteQuestionReadsStandardInput) {
    sim::ProgramStart start;
    start.tail = "/C del C:\\SUITE\\_TMP";
    {
        sim::Machine machine;
        lay_out(machine);
        machine.fs().write_file("D:\\KEYS.TXT", "xY");
        machine.redirect_stdin("D:\\KEYS.TXT");
        machine.key_buffer().type_ahead("n");
        (void)sim::run_command_interpreter(machine, start);
        EXPECT_FALSE(machine.fs().exists("C:\\SUITE\\_TMP\\MORVAK02.EXE"));
        EXPECT_EQ(machine.key_buffer().typed_ahead(), 1u);
    }
    sim::Machine machine;
    lay_out(machine);
    EXPECT_THROW((void)sim::run_command_interpreter(machine, start), std::runtime_error);
    EXPECT_TRUE(machine.fs().exists("C:\\SUITE\\_TMP\\MORVAK02.EXE"));
}

TEST(CommandInterpreter, ACopyKeepsTheBytesAndFreesNoSpaceTwice) {
    sim::Machine machine;
    lay_out(machine);
    machine.redirect_stdout("D:\\OUT.TXT");
    const uint64_t free_before = machine.fs().free_bytes('C');
    sim::ProgramStart start;
    start.tail = "/C copy C:\\SUITE\\_TMP\\MORVAK02.EXE C:\\SUITE";
    (void)sim::run_command_interpreter(machine, start);
    const std::string bytes = "bytes of C:\\SUITE\\_TMP\\MORVAK02.EXE";
    EXPECT_EQ(machine.fs().read_file("C:\\SUITE\\MORVAK02.EXE"), bytes);
    EXPECT_EQ(machine.fs().free_bytes('C'), free_before - bytes.size());
    start.tail = "/C del C:\\SUITE\\MORVAK02.EXE";
    (void)sim::run_command_interpreter(machine, start);
    EXPECT_EQ(machine.fs().free_bytes('C'), free_before);
}

TEST(CommandInterpreter, ACopyThatDoesNotFitSaysSoAndCopiesNothing) {
    sim::Machine machine;
    lay_out(machine);
    machine.redirect_stdout("D:\\OUT.TXT");
    machine.fs().set_free_bytes('C', 5);
    sim::ProgramStart start;
    start.tail = "/C copy C:\\SUITE\\_TMP\\MORVAK02.EXE C:\\SUITE";
    (void)sim::run_command_interpreter(machine, start);
    EXPECT_EQ(machine.fs().read_file("D:\\OUT.TXT"),
              "Insufficient disk space\r\n        0 file(s) copied\r\n");
    EXPECT_FALSE(machine.fs().exists("C:\\SUITE\\MORVAK02.EXE"));
}

// On the console the text is drawn through the BIOS teletype: the system
// cursor ends below it.
TEST(CommandInterpreter, ConsoleOutputMovesTheSystemCursor) {
    sim::Machine machine;
    lay_out(machine);
    machine.vga().set_cursor(0, 5, 0);
    sim::ProgramStart start;
    start.tail = "/C del C:\\SUITE\\NONE.TXT";
    (void)sim::run_command_interpreter(machine, start);
    EXPECT_EQ(machine.console(), "File not found\r\n");
    EXPECT_EQ(machine.vga().cursor(0).row, 6);
    EXPECT_EQ(machine.vga().cursor(0).column, 0);
    EXPECT_EQ(machine.vga().character_at(5, 0), 'F');
}

} // namespace
} // namespace vorni::test
