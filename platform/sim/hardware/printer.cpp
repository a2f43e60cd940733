/*
 * Takes or refuses bytes according to one settable state. In the ready state a write is appended
 * to the text kept for inspection; in the others it stores nothing, and the outcome tells the
 * caller whether to raise a critical error.
 */
#include "platform/sim/hardware/printer.h"

#include <cctype>

namespace vorni::sim {

bool names_printer(const char* dos_name) {
    std::string name;
    // The cast keeps bytes from 80h up non-negative, as toupper requires.
    for (const char* p = dos_name; *p; ++p) name.push_back(char(std::toupper(uint8_t(*p))));
    // One colon goes at most: "lpt1:" matches, "lpt1::" does not.
    if (!name.empty() && name.back() == ':') name.pop_back();
    return name == "LPT1" || name == "PRN";
}

std::optional<PrinterState> printer_state_named(std::string_view name) {
    if (name == "ready") return PrinterState::ready;
    if (name == "not-ready") return PrinterState::not_ready;
    if (name == "out-of-paper") return PrinterState::out_of_paper;
    if (name == "fault") return PrinterState::fault;
    if (name == "absent") return PrinterState::absent;
    return std::nullopt;
}

Printer::WriteOutcome Printer::write(const uint8_t* bytes, uint16_t count, bool raw) {
    constexpr bool character_device = true;
    switch (state_) {
    case PrinterState::ready:
        if (!raw) ++cooked_writes_;
        printed_.append(reinterpret_cast<const char*>(bytes), count);
        return WriteOutcome{count, std::nullopt};
    case PrinterState::not_ready:
        return WriteOutcome{0, CriticalError{critical_not_ready, character_device}};
    case PrinterState::out_of_paper:
        return WriteOutcome{0, CriticalError{critical_out_of_paper, character_device}};
    case PrinterState::fault:
        return WriteOutcome{0, CriticalError{critical_write_fault, character_device}};
    // Nothing stored and no critical error: only the zero count tells the caller.
    case PrinterState::absent: return WriteOutcome{0, std::nullopt};
    }
    return WriteOutcome{};
}

} // namespace vorni::sim
