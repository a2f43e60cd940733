#include "install/install_steps.h"

#include "install/plain_path.h"
#include "install/run_command.h"
#include "upgrade/action_check.h"
#include "upgrade/failure_stop.h"
#include "upgrade/locations.h"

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

void install_module(Text name) {
    StringScope step_space;
    require_plain_path(base_path);
    Text destination = without_last_character(base_path);
    run_line([&] { return join(text("copy "), tmp_dir, name, text(".exe "), destination); });
    run_line([&] { return join(text("copy "), tmp_dir, name, text(".obj "), destination); });
    run_line([&] { return join(text("del "), tmp_dir, name, text(".exe")); });
    run_line([&] { return join(text("del "), tmp_dir, name, text(".obj")); });
}

void route_staged_file(Text file) {
    struct Route {
        const char* ending;
        const Text* directory;
    };
    const Route routes[] = {
        {"txt", &txt_dir}, {"dat", &dat_dir}, {"bmp", &dwg_dir},
        {"jpg", &man_dir}, {"bat", &bat_dir},
    };
    require_plain_path(base_path);
    for (const Route& route : routes)
        if (last_three(file).equals(route.ending))
            run_line([&] {
                return join(text("copy "), tmp_dir, file, text(" "),
                            without_last_character(*route.directory));
            });
    run_line([&] { return join(text("del "), tmp_dir, file); });
}

void purge_archives(Text archive_dir) {
    require_plain_path(archive_dir);
    run_line([&] { return join(text("del "), archive_dir, text("???.zip")); });
}

void remove_own_files() {
    run_line([] { return text("del vorni*.*"); });
}

} // namespace vorni
