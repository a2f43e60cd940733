#include "install/install_steps.h"

#include "core/failure_stop.h"
#include "install/plain_path.h"
#include "install/run_command.h"
#include "install/staged_file.h"
#include "runtime/action_check.h"
#include "screen/screen.h"

namespace vorni {

namespace {
// Builds one line and runs it as one action at `where`, its call site; the
// line's string space goes back after it, so every command gets the same
// memory.
template <class BuildLine>
void run_line(BuildLine build_line,
              CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE())) {
    StringScope line_space;
    act([&] { run_command(build_line()); }, where);
}

// A staged file and whether its lines may run: decided once, before its
// first line, so that a file found missing there is never deleted later.
struct StagedFile {
    Text name;
    bool plain;
};

StagedFile check_staged_file(Text name,
                             CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE())) {
    return {name, act([&] { return is_plain_file(name); }, where)};
}

// A line of a staged file, "copy STAGED TARGET" when there is a target,
// else "del STAGED", runs only when the file is a plain file
// (staged_file.h). Otherwise it is left out and "File not found - " and the
// staged name are printed in its place, as the interpreter's own message
// would have said. A line over the limit ends the run either way. The
// line's string space goes back after it.
void run_staged_line(const StagedFile& staged, const Text* target, CodePlace where) {
    StringScope line_space;
    TextBuilder built(Message::illegal_function_call);
    built.append(target ? constant_text("copy ") : constant_text("del "));
    built.append(staged.name);
    if (target) {
        built.append(uint8_t(' '));
        built.append(*target);
    }
    const Text line = built.finish();
    if (staged.plain) return act([&] { run_command(line); }, where);
    act([&] { require_command_line_fits(line); }, where);
    TextBuilder report;
    report.append(message_text(Message::file_not_found));
    report.append(constant_text(" - "));
    report.append(staged.name);
    print_line(report.finish(), where);
}

void copy_staged_file(const StagedFile& staged, Text target,
                      CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE())) {
    run_staged_line(staged, &target, where);
}

void delete_staged_file(const StagedFile& staged,
                        CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE())) {
    run_staged_line(staged, nullptr, where);
}

// A directory string without its last character; -1 characters for an empty
// one is an illegal function call.
Text without_last_character(Text directory) {
    if (directory.empty()) failure_stop(Message::illegal_function_call);
    return text_prefix(directory, static_cast<uint16_t>(directory.size() - 1));
}

// The last three characters, or the whole text when it is shorter.
Text last_three(Text t) {
    return text_suffix(t, 3);
}
} // namespace

void install_module(Text base_path, Text tmp_dir, Text name) {
    StringScope step_space;
    require_plain_path(base_path);
    Text destination = without_last_character(base_path);
    const StagedFile program = check_staged_file(join(tmp_dir, name, constant_text(".exe")));
    copy_staged_file(program, destination);
    const StagedFile object = check_staged_file(join(tmp_dir, name, constant_text(".obj")));
    copy_staged_file(object, destination);
    delete_staged_file(program);
    delete_staged_file(object);
}

void route_staged_file(const Locations& where, Text file) {
    struct Route {
        const char* ending;
        const Text* directory;
    };
    const Route routes[] = {
        {"txt", &where.txt_dir}, {"dat", &where.dat_dir}, {"bmp", &where.dwg_dir},
        {"jpg", &where.man_dir}, {"bat", &where.bat_dir},
    };
    StringScope step_space;
    require_plain_path(where.base_path);
    const StagedFile staged = check_staged_file(join(where.tmp_dir, file));
    for (const Route& route : routes)
        if (last_three(file).equals(route.ending))
            copy_staged_file(staged, without_last_character(*route.directory));
    delete_staged_file(staged);
}

void purge_archives(Text archive_dir) {
    require_plain_path(archive_dir);
    run_line([&] { return join(constant_text("del "), archive_dir, constant_text("???.zip")); });
}

void remove_own_files() {
    run_line([] { return constant_text("del vorni*.*"); });
}

} // namespace vorni
