#include "platform/sim/trace.h"

namespace vorni::sim {

std::string Trace::text() const {
    std::string all;
    for (const std::string& line : lines_) all += line + '\n';
    return all;
}

bool Trace::contains(std::string_view part) const {
    for (const std::string& line : lines_)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

} // namespace vorni::sim
