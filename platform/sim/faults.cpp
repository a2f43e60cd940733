#include "platform/sim/faults.h"

namespace vorni::sim {

std::string_view service_name(ServiceId service) {
    switch (service) {
    case ServiceId::direct_console_output: return "06h console output";
    case ServiceId::flush_keys: return "0Ch flush keys";
    case ServiceId::disk_reset: return "0Dh disk reset";
    case ServiceId::current_drive: return "19h current drive";
    case ServiceId::set_vector: return "25h set vector";
    case ServiceId::parse_file_name: return "29h parse name";
    case ServiceId::time_of_day: return "2Ch time";
    case ServiceId::version: return "30h version";
    case ServiceId::ctrl_break: return "33h ctrl-break";
    case ServiceId::get_vector: return "35h get vector";
    case ServiceId::free_space: return "36h free space";
    case ServiceId::create: return "3Ch create";
    case ServiceId::open: return "3Dh open";
    case ServiceId::close: return "3Eh close";
    case ServiceId::read: return "3Fh read";
    case ServiceId::write: return "40h write";
    case ServiceId::delete_file: return "41h delete";
    case ServiceId::seek: return "42h seek";
    case ServiceId::device_info: return "44h device info";
    case ServiceId::current_directory: return "47h current directory";
    case ServiceId::allocate: return "48h allocate";
    case ServiceId::free: return "49h free";
    case ServiceId::resize: return "4Ah resize";
    case ServiceId::execute: return "4Bh execute";
    case ServiceId::end_process: return "4Ch end";
    case ServiceId::find_first: return "4Eh find first";
    case ServiceId::find_next: return "4Fh find next";
    case ServiceId::rename: return "56h rename";
    case ServiceId::extended_error: return "59h extended error";
    }
    return "?? unknown";
}

FaultId Faults::add(const Fault& fault) {
    faults_.push_back(Armed{fault, 0});
    return faults_.size() - 1;
}

unsigned Faults::hits(FaultId fault) const {
    return faults_.at(fault).hits;
}

bool Faults::all_fired() const {
    for (const Armed& armed : faults_)
        if (armed.hits == 0) return false;
    return true;
}

void Faults::clear() {
    faults_.clear();
    calls_per_service_.fill(0);
    calls_ = 0;
    calls_made_.clear();
    power_cut_after_.reset();
}

void Faults::cut_power_after(uint64_t call) {
    power_cut_after_ = call;
}

Fault fault_at_call(const std::vector<ServiceId>& calls_made, uint64_t call, DosError error) {
    const ServiceId service = calls_made.at(call - 1);
    unsigned nth = 0;
    for (uint64_t i = 0; i < call; ++i) nth += calls_made[i] == service;
    return Fault{service, nth, FaultRepeat::once, error, {}, {}};
}

FaultOutcome Faults::enter(ServiceId service) {
    ++calls_;
    calls_made_.push_back(service);
    const unsigned nth = ++calls_per_service_[uint8_t(service)];
    FaultOutcome outcome;
    for (Armed& armed : faults_) {
        const Fault& fault = armed.fault;
        if (fault.service != service) continue;
        const bool due =
            fault.repeat == FaultRepeat::once ? nth == fault.nth_call : nth >= fault.nth_call;
        if (!due || outcome.fail) continue;
        ++armed.hits;
        outcome.fail = true;
        outcome.error = fault.error;
        outcome.extended_error = fault.extended_error;
        outcome.critical = fault.critical;
    }
    return outcome;
}

void Faults::count(ServiceId service) {
    ++calls_;
    calls_made_.push_back(service);
    ++calls_per_service_[uint8_t(service)];
}

void Faults::leave() const {
    if (power_cut_after_ && calls_ >= *power_cut_after_) throw PowerCut{*power_cut_after_};
}

} // namespace vorni::sim
