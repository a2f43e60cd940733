// vorni-sim: runs the upgrade on the simulated PC with host directories as
// DOS drives, prints what the console showed, lists the files the run
// changed (or writes them back with --write-back) and exits with the
// program's exit code.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vorni_sim/options.h"
#include "tools/vorni_sim/places.h"
#include "tools/vorni_sim/rehearsal.h"

namespace {

// --place: the source file and line that a report's location names.
int name_place(const vorni::tool::PlaceSetting& place) {
    const std::optional<vorni::tool::SourcePlace> found =
        vorni::tool::source_place(place.file_id, place.line);
    if (!found) {
        std::fprintf(stderr, "vorni-sim: no source file of this build has the file id %04X\n",
                     place.file_id);
        return vorni::tool::exit_failure;
    }
    std::printf("%s line %u\n", found->file.c_str(), found->line);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const vorni::tool::ParsedCommandLine parsed = vorni::tool::parse_command_line(arguments);
    if (parsed.settings.help) {
        std::fputs(vorni::tool::usage_text().c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "vorni-sim: %s (see --help)\n", parsed.error.c_str());
        return vorni::tool::exit_failure;
    }
    if (parsed.settings.place) return name_place(*parsed.settings.place);
    return vorni::tool::rehearse(parsed.settings,
                                 [](vorni::sim::Machine& machine) { return machine.run(); });
}
