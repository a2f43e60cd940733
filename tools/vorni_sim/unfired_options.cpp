#include "tools/vorni_sim/unfired_options.h"

#include <algorithm>

namespace vorni::tool {

std::vector<std::string> unfired_options(const SimSettings& settings, sim::Machine& machine,
                                         const std::vector<sim::FaultId>& faults,
                                         const sim::RunResult& result) {
    std::vector<std::string> lines;
    const std::vector<sim::ServiceId>& calls = machine.faults().calls_made();
    for (size_t i = 0; i < settings.failures.size(); ++i) {
        if (machine.faults().hits(faults[i]) > 0) continue;
        const FailSetting& fail = settings.failures[i];
        const auto made = std::count(calls.begin(), calls.end(), sim::ServiceId(fail.function));
        lines.push_back("--fail " + fail.text + " never fired: the run made " +
                        std::to_string(made) + " " +
                        std::string(sim::service_name(sim::ServiceId(fail.function))) + " call(s)");
    }
    if (settings.power_cut_after && !result.power_cut)
        lines.push_back("--power-cut " + std::to_string(*settings.power_cut_after) +
                        " never came: the run made " + std::to_string(machine.faults().calls()) +
                        " DOS calls");
    // Keys come in the order the script gives them, each after the one
    // before: the keys left are the last ones.
    const size_t untyped = machine.keyboard_controller().events_left();
    for (size_t i = settings.keys.size() - untyped; i < settings.keys.size(); ++i)
        lines.push_back("--key " + settings.keys[i].text + " was never typed: the run made " +
                        std::to_string(machine.keyboard_controller().check_points()) +
                        " action checks");
    return lines;
}

} // namespace vorni::tool
