#include "platform/sim/service_call.h"

namespace vorni::sim {

namespace {

// The extended error DOS reports after its default handler answered Fail
// for a critical error code: 13h plus the code.
DosError critical_as_error(uint8_t code) {
    return DosError(uint16_t(0x13 + code));
}

std::string line(ServiceId service, const std::string& arguments, const std::string& outcome) {
    std::string text = "21h/" + std::string(service_name(service));
    if (!arguments.empty()) text += " " + arguments;
    return text + " -> " + outcome;
}

std::string hex_digits(unsigned value, int digits) {
    char text[5];
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
    text[digits] = 'h';
    return std::string(text, size_t(digits) + 1);
}

} // namespace

std::string quoted(const char* name) {
    return "'" + std::string(name ? name : "") + "'";
}

std::string hex_byte(unsigned value) {
    return hex_digits(value & 0xFF, 2);
}

std::string hex_word(unsigned value) {
    return hex_digits(value & 0xFFFF, 4);
}

ServiceCall::ServiceCall(ServiceId service, std::string arguments)
    : machine_(Machine::current()), service_(service), arguments_(std::move(arguments)) {
    fault_ = machine_.faults().enter(service);
}

std::optional<DosError> ServiceCall::injected() {
    if (!fault_->fail) return std::nullopt;
    if (std::optional<CriticalError> critical = fault_->critical)
        return critical_error(*critical, fault_->extended_error);
    return fail(fault_->error, fault_->extended_error);
}

DosError ServiceCall::critical_error(CriticalError critical, std::optional<DosError> extended) {
    const std::string device = critical.character_device ? "character device" : "disk";
    const bool own =
        machine_.vector(vector_critical_error) == own_handler(OwnHandler::critical_error);
    if (own && !machine_.critical_errors_failed()) {
        finish("critical error " + hex_byte(critical.code) + " on a " + device +
               ", to the program's handler");
        on_critical_error(critical);
    }
    finish_note_ = "critical error " + hex_byte(critical.code) + " on a " + device +
                   (own ? ", failed by the program's handler: " : ", failed by DOS's handler: ");
    return fail(DosError::fail_on_int24, extended.value_or(critical_as_error(critical.code)));
}

DosError ServiceCall::fail(DosError error, std::optional<DosError> extended) {
    machine_.last_error() = ExtendedError{uint16_t(extended.value_or(error)), 0, 0, 0};
    if (machine_.trace().recording())
        finish(finish_note_ + "error " + std::to_string(unsigned(error)));
    else
        finish({});
    return error;
}

void ServiceCall::succeed(const std::string& outcome) {
    finish(outcome);
}

void ServiceCall::finish(const std::string& outcome) {
    if (machine_.trace().recording()) machine_.trace().add(line(service_, arguments_, outcome));
    machine_.faults().leave();
}

void plain_service_call(ServiceId service, const std::string& arguments,
                        const std::string& outcome) {
    Machine& machine = Machine::current();
    machine.faults().count(service);
    if (machine.trace().recording()) machine.trace().add(line(service, arguments, outcome));
    machine.faults().leave();
}

} // namespace vorni::sim
