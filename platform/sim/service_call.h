#pragma once
// One INT 21h service call on the current machine, from start to answer:
// it counts the call, lets the injected faults fail it (delivering a
// critical error the way DOS does), remembers the error for AH=59h, writes
// the call's trace line, and cuts the power when that is due.
#include <optional>
#include <string>
#include <type_traits>

#include "platform/dos_error.h"
#include "platform/sim/faults.h"
#include "platform/sim/machine.h"

namespace vorni::sim {

// "'C:\PATH.DAT'": a DOS name as the trace shows it.
std::string quoted(const char* name);
std::string hex_byte(unsigned value);
std::string hex_word(unsigned value);

class ServiceCall {
  public:
    // `arguments` is what the trace line shows after the service's name, or
    // a function that gives it: called only while the trace records, so a
    // run without a trace spends nothing on its text.
    ServiceCall(ServiceId service, std::string arguments);
    template <typename Describe>
    requires std::is_invocable_v<Describe> ServiceCall(ServiceId service, Describe describe)
        : ServiceCall(service, std::string()) {
        if (machine_.trace().recording()) arguments_ = describe();
    }

    Machine& machine() { return machine_; }

    // The error an injected fault gives this call, or nothing when the call
    // is to do its work. A critical error goes to the program's own handler
    // (which never returns) when vector 24h holds it; otherwise DOS's own
    // handler answers Fail and the call fails with error 83.
    std::optional<DosError> injected();

    // The device raises `critical` during the call: the program's own
    // handler gets it (and never returns) when vector 24h holds it;
    // otherwise DOS's handler answers Fail and the call fails with error 83,
    // AH=59h reporting `extended` (or 13h plus the code).
    DosError critical_error(CriticalError critical,
                            std::optional<DosError> extended = std::nullopt);

    // The call ends with an error: AH=59h reports `extended` (or `error`).
    DosError fail(DosError error, std::optional<DosError> extended = std::nullopt);
    // The call ends well; `outcome` is what the trace shows after "->", or
    // a function that gives it, as for the arguments.
    void succeed(const std::string& outcome = "ok");
    template <typename Describe>
    requires std::is_invocable_v<Describe>
    void succeed(Describe describe) {
        succeed(machine_.trace().recording() ? std::string(describe()) : std::string());
    }

  private:
    void finish(const std::string& outcome);

    Machine& machine_;
    ServiceId service_;
    std::string arguments_;
    std::optional<FaultOutcome> fault_;
    std::string finish_note_; // what the trace says before the error
};

// For the services that cannot fail: counts the call and writes its trace
// line; injected faults never fire on them.
void plain_service_call(ServiceId service, const std::string& arguments,
                        const std::string& outcome = "ok");
// The same with functions that give the arguments and the outcome, called
// only while the trace records.
template <typename Arguments, typename Outcome>
requires std::is_invocable_v<Arguments> && std::is_invocable_v<Outcome>
void plain_service_call(ServiceId service, Arguments arguments, Outcome outcome) {
    const bool recording = Machine::current().trace().recording();
    plain_service_call(service, recording ? std::string(arguments()) : std::string(),
                       recording ? std::string(outcome()) : std::string());
}

} // namespace vorni::sim
