#pragma once
// Interrupt vectors (INT 21h AH=35h and 25h) and the program's own handlers.
#include <cstdint>

namespace vorni {

struct FarPointer {
    uint16_t offset = 0;
    uint16_t segment = 0;
    friend bool operator==(FarPointer, FarPointer) = default;
};

inline constexpr uint8_t vector_divide_error = 0x00;
inline constexpr uint8_t vector_overflow = 0x04;
inline constexpr uint8_t vector_terminate = 0x22;
inline constexpr uint8_t vector_ctrl_c = 0x23;
inline constexpr uint8_t vector_critical_error = 0x24;

enum class OwnHandler : uint8_t { ctrl_c, divide_error, overflow, critical_error };

// INT 21h AH=35h.
FarPointer dos_get_vector(uint8_t vector);
// INT 21h AH=25h.
void dos_set_vector(uint8_t vector, FarPointer handler);
// The address of one of the program's own handlers, to put into a vector.
// The Ctrl+C handler does nothing; the others call the entry points below.
FarPointer own_handler(OwnHandler handler);

// What DOS passed to the critical-error handler (INT 24h): the error code of
// DI's low byte and whether the device is a character device.
struct CriticalError {
    uint8_t code = 0;
    bool character_device = false;
};

inline constexpr uint8_t critical_write_protect = 0x00;
inline constexpr uint8_t critical_unknown_unit = 0x01;
inline constexpr uint8_t critical_not_ready = 0x02;
inline constexpr uint8_t critical_unknown_media = 0x07;
inline constexpr uint8_t critical_out_of_paper = 0x09;
inline constexpr uint8_t critical_write_fault = 0x0A;
inline constexpr uint8_t critical_general_failure = 0x0C;
inline constexpr uint8_t critical_sharing_violation = 0x0D;

// Whether a critical error ends the run (off, from the start) or only
// abandons the DOS call under way, which then fails with error 83 as one that
// a critical-error handler failed, and the program goes on (on). The stops
// switch it on for good: DOS retries a failed write at its later calls, and
// the report and close-down must not start the stop over at each of them.
// print_line switches it on around its writes to redirected output, whose
// errors it does not report.
void set_critical_errors_abandoned(bool on);
bool critical_errors_abandoned();

// Entry points of the logic that the backend's handlers call. The backend has
// already left DOS's call (back on the program's own stack) when it calls
// on_critical_error. None of them returns.
[[noreturn]] void on_critical_error(CriticalError error);
[[noreturn]] void on_divide_error();
[[noreturn]] void on_overflow();

} // namespace vorni
