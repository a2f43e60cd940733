// The console services of DOS (INT 21h AH=06h and 0Ch) on the simulated PC.
#include "platform/console.h"
#include "platform/files.h"
#include "platform/sim/file_io.h"
#include "platform/sim/service_call.h"

namespace vorni {

using namespace sim;

void dos_direct_console_output(uint8_t byte) {
    Machine& machine = Machine::current();
    // DL = FFh asks for input instead: nothing is written.
    if (byte == 0xFF) {
        plain_service_call(ServiceId::direct_console_output, "FFh", "input request");
        return;
    }
    // A fault here stands for a device error that DOS meets while it writes
    // (or retries an earlier write); the service reports no error.
    ServiceCall call(ServiceId::direct_console_output, [&] { return hex_byte(byte); });
    if (call.injected()) return;
    if (OpenFile* output = machine.handles().find(standard_output))
        write_bytes(machine, *output, &byte, 1);
    call.succeed();
}

void dos_flush_keys() {
    Machine::current().key_buffer().flush();
    plain_service_call(ServiceId::flush_keys, "AL=00h");
}

void dos_flush_and_wait_key() {
    KeyBuffer& buffer = Machine::current().key_buffer();
    buffer.flush();
    const uint8_t key = buffer.wait_for_key();
    plain_service_call(ServiceId::flush_keys, "AL=07h", "key " + hex_byte(key));
}

} // namespace vorni
