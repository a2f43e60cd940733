// delete_file and rename_file: every outcome and what each leaves on disk.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "params/parameter_operations.h"
#include "params/text_file.h"
#include "platform/sim/faults.h"
#include "text_test_support.h"

namespace vorni {
namespace {

class DeleteAndRename : public test::SimulatedPc {
  protected:
    // SUB is made before any test puts a file, which is why it leads the expected listings. Drive
    // D has to exist so that a rename to it is refused for crossing drives and not for a missing
    // drive.
    DeleteAndRename() {
        machine.fs().make_directory("C:\\SUITE\\SUB");
        machine.fs().add_drive('D');
    }

    // The bytes hold the name the file was first written under, so after a rename or a refusal
    // they tell which file is now found under a name.
    void put(const std::string& name, uint8_t attributes = attribute_archive) {
        machine.fs().write_file(name, "bytes of " + name, attributes);
    }

    std::vector<std::string> suite_files() { return machine.fs().list("C:\\SUITE"); }

    // Fails the next call of `service` (the count of calls starts anew).
    void fail_next(sim::ServiceId service, DosError error) {
        // Starting from an empty set also means that all_fired speaks only of the fault added
        // here.
        machine.faults() = sim::Faults();
        machine.faults().add({.service = service, .error = error});
    }

    std::string delete_named(const std::string& name) {
        // The text that run gives back is the error message, and an empty one means that the call
        // went through.
        return run([&] { delete_file(test::as_text(name)); });
    }

    std::string rename_named(const std::string& from, const std::string& to) {
        return run([&] { rename_file(test::as_text(from), test::as_text(to)); });
    }
};

using Names = std::vector<std::string>;

TEST_F(DeleteAndRename, DeleteTakesEveryNormalFileThatMatches) {
    put("C:\\SUITE\\VORNI040.EXE");
    put("C:\\SUITE\\VORNI.TXT");
    put("C:\\SUITE\\OTHER.TXT");
    put("C:\\SUITE\\VORNIH.DAT", attribute_hidden);
    put("C:\\SUITE\\VORNIS.DAT", attribute_system);
    // The pattern is in lower case and the files in upper case, so the match must ignore case. The
    // hidden and the system file fit the pattern too, but are passed over without an error.
    EXPECT_EQ(delete_named("vorni*.*"), "");
    EXPECT_EQ(suite_files(), (Names{"SUB", "OTHER.TXT", "VORNIH.DAT", "VORNIS.DAT"}));
}

TEST_F(DeleteAndRename, DeleteWithNothingFoundIsFileNotFound) {
    put("C:\\SUITE\\HIDDEN.DAT", attribute_hidden);
    EXPECT_EQ(delete_named("nothing.dat"), "File not found");
    EXPECT_EQ(delete_named("hidden.dat"), "File not found");
    // A missing directory gets the same message as a missing file, and so does the name of a
    // directory in the next case.
    EXPECT_EQ(delete_named("nodir\\*.*"), "File not found");
    EXPECT_EQ(delete_named("sub"), "File not found");
    EXPECT_EQ(suite_files(), (Names{"SUB", "HIDDEN.DAT"}));
}

// Files found before the refused one are gone; it and those after stay.
TEST_F(DeleteAndRename, DeleteOfAReadOnlyFileIsPathFileAccessError) {
    put("C:\\SUITE\\A.ZIP");
    put("C:\\SUITE\\B.ZIP", attribute_read_only);
    // Put after the read-only file to show that the deletion stops there and does not skip on to
    // the next match.
    put("C:\\SUITE\\C.ZIP");
    EXPECT_EQ(delete_named("?.zip"), "Path/File access error");
    EXPECT_EQ(suite_files(), (Names{"SUB", "B.ZIP", "C.ZIP"}));
}

TEST_F(DeleteAndRename, DeleteRefusedOtherwiseIsFileNotFound) {
    put("C:\\SUITE\\A.ZIP");
    fail_next(sim::ServiceId::delete_file, DosError::path_not_found);
    EXPECT_EQ(delete_named("a.zip"), "File not found");
    // Shows that the delete service was really called, so the message comes from its refusal and
    // not from an empty search.
    EXPECT_TRUE(machine.faults().all_fired());
    EXPECT_EQ(suite_files(), (Names{"SUB", "A.ZIP"}));
}

TEST_F(DeleteAndRename, DeleteOfAnOpenFileIsFileAlreadyOpen) {
    put("C:\\SUITE\\A.DAT");
    put("C:\\SUITE\\B.DAT");
    EXPECT_EQ(run([&] {
                  TextFile file;
                  open_text_file(file, text("b.dat"), TextFileMode::read);
                  // The open file is noticed when its turn comes, not before the first deletion:
                  // A.DAT is already gone when B.DAT is refused.
                  delete_file(text("*.dat"));
              }),
              "File already open");
    EXPECT_EQ(suite_files(), (Names{"SUB", "B.DAT"}));
}

TEST_F(DeleteAndRename, RenameMovesTheFileOnItsDrive) {
    put("C:\\SUITE\\SUB\\STELMIDA.TMP");
    EXPECT_EQ(rename_named("sub\\stelmida.tmp", "stelmida.dat"), "");
    // The bytes still carry the old path, which shows that the file itself was moved under the new
    // name.
    EXPECT_EQ(file("C:\\SUITE\\STELMIDA.DAT"), "bytes of C:\\SUITE\\SUB\\STELMIDA.TMP");
    EXPECT_FALSE(machine.fs().exists("C:\\SUITE\\SUB\\STELMIDA.TMP"));
}

struct RenameCase {
    const char* label;
    std::string from, to;
    // When empty, the refusal has to come from the names and the simulated disk themselves.
    std::optional<DosError> injected;
    std::string message;
};

TEST_F(DeleteAndRename, RenameRefusalsAndWhatTheyLeave) {
    put("C:\\SUITE\\OLD.DAT");
    put("C:\\SUITE\\TAKEN.DAT");
    // The cases share one disk and run one after another. That works because a refused rename
    // changes nothing, which the checks after each case confirm.
    const RenameCase cases[] = {
        {"no such file", "missing.dat", "new.dat", {}, "File not found"},
        {"no such path", "old.dat", "nodir\\new.dat", {}, "Path not found"},
        {"new name exists", "old.dat", "taken.dat", {}, "File already exists"},
        {"across drives", "old.dat", "d:\\new.dat", {}, "Rename across disks"},
        {"any other refusal", "old.dat", "new.dat", DosError::invalid_data,
         "Illegal function call"},
        {"wildcard", "old.dat", "n*.dat", {}, "Bad file name"},
    };
    for (const RenameCase& c : cases) {
        if (c.injected) fail_next(sim::ServiceId::rename, *c.injected);
        EXPECT_EQ(rename_named(c.from, c.to), c.message) << c.label;
        EXPECT_EQ(file("C:\\SUITE\\OLD.DAT"), "bytes of C:\\SUITE\\OLD.DAT") << c.label;
        EXPECT_EQ(file("C:\\SUITE\\TAKEN.DAT"), "bytes of C:\\SUITE\\TAKEN.DAT") << c.label;
        EXPECT_EQ(suite_files(), (Names{"SUB", "OLD.DAT", "TAKEN.DAT"})) << c.label;
    }
    // One case injects a fault, and this makes sure the rename service met it.
    EXPECT_TRUE(machine.faults().all_fired());
}

// The check comes before DOS is asked, whatever the mode of the open file.
TEST_F(DeleteAndRename, RenameOfOrToAnOpenFileIsFileAlreadyOpen) {
    put("C:\\SUITE\\OLD.DAT");
    put("C:\\SUITE\\NEW.DAT");
    // The open file is first the one to rename and then the target. Both names exist, so without
    // the check for open files the answer would be "File already exists".
    for (const char* open_name : {"old.dat", "new.dat"}) {
        EXPECT_EQ(run([&] {
                      TextFile file;
                      open_text_file(file, text(open_name), TextFileMode::read);
                      rename_file(text("old.dat"), text("new.dat"));
                  }),
                  "File already open")
            << open_name;
        EXPECT_EQ(file("C:\\SUITE\\OLD.DAT"), "bytes of C:\\SUITE\\OLD.DAT");
        EXPECT_EQ(file("C:\\SUITE\\NEW.DAT"), "bytes of C:\\SUITE\\NEW.DAT");
    }
}

} // namespace
} // namespace vorni
