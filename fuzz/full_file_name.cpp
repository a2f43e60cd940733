// full_file_name on any name, with wildcards allowed or refused (the first
// input byte's low bit). It either ends the run with "Bad file name" or
// "Device unavailable", or gives a full name that DOS takes: a known drive,
// a colon and a backslash, at most 129 characters, no a-z, no control byte
// or forbidden character, 8.3 components with at most one dot, no wildcard in the last component
// when they are refused; and the full name of a full name is itself.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_run.h"
#include "params/full_file_name.h"

using namespace vorni;

namespace {

bool is_forbidden(unsigned char c) {
    return c < 0x20 || std::string("\"+,;<=>[]|:").find(char(c)) != std::string::npos;
}

// A component of a full name: NAME or NAME.EXT, 8.3, at most one dot. The
// name rules leave an empty component (a doubled or trailing backslash) and
// one of an extension alone (".TXT") to DOS, which refuses them.
bool is_dos_component(const std::string& part) {
    const size_t dot = part.find('.');
    if (dot == std::string::npos) return part.size() <= 8;
    return dot <= 8 && part.size() - dot - 1 <= 3 && part.find('.', dot + 1) == std::string::npos;
}

void require_full_name(const std::string& full, bool wildcards_allowed) {
    FUZZ_REQUIRE(full.size() >= 3 && full.size() <= max_full_name_chars);
    FUZZ_REQUIRE(full[0] == 'C' && full[1] == ':' && full[2] == '\\');
    size_t start = 3;
    while (start < full.size()) {
        size_t end = full.find('\\', start);
        const bool last = end == std::string::npos;
        if (last) end = full.size();
        const std::string part = full.substr(start, end - start);
        FUZZ_REQUIRE(is_dos_component(part));
        for (unsigned char c : part) {
            FUZZ_REQUIRE(!(c >= 'a' && c <= 'z'));
            FUZZ_REQUIRE(!is_forbidden(c) && c != '/');
        }
        if (last && !wildcards_allowed) FUZZ_REQUIRE(part.find_first_of("*?") == std::string::npos);
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 300) return 0;
    const bool wildcards_allowed = (data[0] & 1) != 0;
    const std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
    sim::Machine machine;
    fuzz::lay_out_drive(machine);
    std::string full;
    bool made_once = false;
    std::string again;
    const fuzz::Outcome outcome = fuzz::run_piece(machine, [&] {
        Text made = full_file_name(fuzz::as_text(name), wildcards_allowed);
        full = fuzz::as_string(made);
        made_once = true;
        again = fuzz::as_string(full_file_name(made, wildcards_allowed));
    });
    if (outcome.stopped) {
        FUZZ_REQUIRE(!made_once);
        FUZZ_REQUIRE(outcome.message == "Bad file name" || outcome.message == "Device unavailable");
        return 0;
    }
    require_full_name(full, wildcards_allowed);
    FUZZ_REQUIRE(again == full);
    return 0;
}
