#include "platform/sim/trace.h"

namespace vorni::sim {

namespace {
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}
} // namespace

std::string Trace::text() const {
    return joined(lines_);
}

std::string Trace::full_text() const {
    return joined(all_);
}

bool Trace::contains(std::string_view part) const {
    for (const std::string& line : lines_)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

} // namespace vorni::sim
