#pragma once
// LPT1 of the simulated PC, as DOS's printer device driver sees it: ready
// (it prints what it is given), not ready, out of paper, faulty (DOS raises
// the matching critical error on a write), or absent (a write takes nothing).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/interrupts.h"

namespace vorni::sim {

enum class PrinterState : uint8_t { ready, not_ready, out_of_paper, fault, absent };

// "ready", "not-ready", "out-of-paper", "fault" or "absent"; nothing for
// another name.
std::optional<PrinterState> printer_state_named(std::string_view name);

// True for the DOS device names of the first printer ("LPT1", "PRN", in any
// case, with an optional colon).
bool names_printer(const char* dos_name);

class Printer {
  public:
    void set_state(PrinterState state) { state_ = state; }
    PrinterState state() const { return state_; }

    struct WriteOutcome {
        uint16_t stored = 0;
        std::optional<CriticalError> critical; // raised instead of writing
    };
    // One write of `count` bytes through a handle in raw mode or not.
    WriteOutcome write(const uint8_t* bytes, uint16_t count, bool raw);

    // Everything printed, and how many writes came through a handle that was
    // not in raw mode.
    const std::string& printed() const { return printed_; }
    unsigned cooked_writes() const { return cooked_writes_; }

  private:
    PrinterState state_ = PrinterState::ready;
    std::string printed_;
    unsigned cooked_writes_ = 0;
};

} // namespace vorni::sim
