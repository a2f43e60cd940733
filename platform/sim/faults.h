#pragma once
// Injected failures of the simulated PC, in the manner of a fault-injecting
// file layer: a countdown per DOS service that fails the Nth call once or
// from then on, a hit count per fault so a test can tell a fault that never
// fired, a disk that fills after N more bytes, and a power cut after the Nth
// service call. Every INT 21h service call counts once in a global counter,
// which the sweeps use to name "call n".
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/interrupts.h"

namespace vorni::sim {

// The DOS services the program uses, by their INT 21h function number (AH).
enum class ServiceId : uint8_t {
    direct_console_output = 0x06,
    flush_keys = 0x0C,
    disk_reset = 0x0D,
    current_drive = 0x19,
    set_vector = 0x25,
    parse_file_name = 0x29,
    time_of_day = 0x2C,
    version = 0x30,
    ctrl_break = 0x33,
    get_vector = 0x35,
    free_space = 0x36,
    create = 0x3C,
    open = 0x3D,
    close = 0x3E,
    read = 0x3F,
    write = 0x40,
    delete_file = 0x41,
    seek = 0x42,
    device_info = 0x44,
    current_directory = 0x47,
    allocate = 0x48,
    free = 0x49,
    resize = 0x4A,
    execute = 0x4B,
    end_process = 0x4C,
    find_first = 0x4E,
    find_next = 0x4F,
    rename = 0x56,
    extended_error = 0x59,
};

// "3Dh open": how the trace and the fault messages name a service.
std::string_view service_name(ServiceId service);

enum class FaultRepeat : uint8_t { once, from_then_on };

// One injected failure. The call fails with `error` (AX); the extended error
// (AH=59h) reports `extended_error` when set, else `error`. With `critical`
// set the call raises that critical error (INT 24h) instead: the program's
// own handler gets it, or without one the call fails as DOS's default
// handler answering Fail leaves it (error 83).
struct Fault {
    ServiceId service = ServiceId::open;
    unsigned nth_call = 1; // counted among the calls of `service`, from 1
    FaultRepeat repeat = FaultRepeat::once;
    DosError error = DosError::access_denied;
    std::optional<DosError> extended_error = {};
    std::optional<CriticalError> critical = {};
};

using FaultId = size_t;

// What a service call is to do, as the faults decide it.
struct FaultOutcome {
    bool fail = false;
    DosError error = DosError::none;
    std::optional<DosError> extended_error;
    std::optional<CriticalError> critical;
};

// Thrown when the power is cut: the machine stops dead, the files stay as
// they are, no handle is closed.
struct PowerCut {
    uint64_t after_call = 0;
};

// The fault that fails call `call` (from 1) of a run whose calls were
// `calls_made`, once, with `error`: how a sweep fails each call in turn.
Fault fault_at_call(const std::vector<ServiceId>& calls_made, uint64_t call, DosError error);

class Faults {
  public:
    FaultId add(const Fault& fault);
    // How many calls the fault has failed so far.
    unsigned hits(FaultId fault) const;
    // True when every fault added has fired at least once.
    bool all_fired() const;

    // Stops the machine (throws PowerCut) right after service call `call`
    // (global count, from 1) has done its work.
    void cut_power_after(uint64_t call);
    // INT 21h service calls made so far, and which service each was.
    uint64_t calls() const { return calls_; }
    const std::vector<ServiceId>& calls_made() const { return calls_made_; }

    // Drops the faults, the power cut and the counts, as on a new machine.
    void clear();

    // Called by every service at its start: counts the call and says whether
    // it fails.
    FaultOutcome enter(ServiceId service);
    // Counts a call of a service that cannot fail; no fault fires on it.
    void count(ServiceId service);
    // Called by every service at its end: cuts the power when due.
    void leave() const;

  private:
    struct Armed {
        Fault fault;
        unsigned hits = 0;
    };
    std::vector<Armed> faults_;
    std::array<unsigned, 256> calls_per_service_{};
    uint64_t calls_ = 0;
    std::vector<ServiceId> calls_made_;
    std::optional<uint64_t> power_cut_after_;
};

} // namespace vorni::sim
