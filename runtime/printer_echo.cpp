/*
 * Copies output to the printer while the echo is on. The first such write opens the device, and
 * the handle then stays open, even while the echo is switched off, until close_printer. A failed
 * open, set-up or write goes to failure_stop.
 */
#include "runtime/printer_echo.h"

#include "core/failure_stop.h"
#include "core/program_state.h"
#include "platform/files.h"
#include "runtime/key_requests.h"

namespace vorni {

namespace {
struct PrinterState {
    bool open;
    FileHandle handle;
};
VORNI_PROGRAM_STATE PrinterState printer;

constexpr char printer_name[] = "LPT1";

// Opens LPT1 for writing and switches it to raw mode, so that DOS passes
// every byte unchanged and never stops at a Ctrl+Z.
void open_printer() {
    const DosResult<FileHandle> opened = dos_open(printer_name, FileAccess::write_only);
    if (!opened.ok()) failure_stop(Message::device_unavailable);
    printer.handle = opened.value;
    // Set before the raw-mode steps, so that close_printer still closes the handle if one of them
    // fails.
    printer.open = true;
    const DosResult<uint16_t> info = dos_device_info(printer.handle);
    if (!info.ok() || !(info.value & device_is_character) ||
        !dos_set_device_info(printer.handle, info.value | device_raw_mode).ok())
        failure_stop(Message::device_unavailable);
}
} // namespace

void echo_to_printer(const uint8_t* bytes, uint16_t count) {
    if (!printer_echo_on()) return;
    if (!printer.open) open_printer();
    const DosResult<uint16_t> written = dos_write(printer.handle, bytes, count);
    // DOS can report success and yet take fewer bytes than asked, so the count is compared too.
    if (!written.ok() || written.value != count) failure_stop(Message::device_unavailable);
}

void echo_line_end_to_printer() {
    echo_to_printer(reinterpret_cast<const uint8_t*>("\r\n"), 2);
}

void close_printer() {
    if (!printer.open) return;
    // Cleared before the close, so that a further call finds nothing to close.
    printer.open = false;
    (void)dos_close(printer.handle);
}

} // namespace vorni
