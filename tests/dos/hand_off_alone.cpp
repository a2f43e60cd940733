// HANDOFF.EXE: the program's own start-up, then its environment block shrunk
// to the bytes it holds, as a DOS that gives a program no room to spare there,
// then the hand-off to the program its command tail names (the blank before
// it dropped). A main program with a longer name than this one's then gets an
// environment block of its own. Linked with --wrap for upgrade_run, so that it
// runs in place of the upgrade.
#include <cstdint>

#include "core/text.h"
#include "install/hand_off.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/memory_call.h"
#include "platform/dos/registers.h"
#include "platform/memory.h"
#include "platform/programs.h"

namespace {
using namespace vorni;

constexpr uint16_t psp_environment = 0x2C;

// The bytes of the environment: its strings, the empty one, the count word
// and the program's name with its zero.
uint16_t environment_bytes() {
    uint16_t offset = 0;
    while (environment_byte(offset) != 0) {
        while (environment_byte(offset) != 0) ++offset;
        ++offset;
    }
    offset = uint16_t(offset + 3);
    while (environment_byte(offset) != 0) ++offset;
    return uint16_t(offset + 1);
}
} // namespace

extern "C" {
// vorni::upgrade_run()
[[noreturn]] void __wrap__ZN5vorni11upgrade_runEv() {
    const uint16_t environment = dos::far_word(dos::own_segment(), psp_environment);
    // DOS's call itself, not dos_resize: g++ realigns the stack of a function
    // that drops a result returned in memory, which the 16-bit calls refuse.
    (void)dos::memory_call(dos::resize, uint16_t((environment_bytes() + 15) / 16), environment);
    const CommandTail tail = own_command_tail();
    const uint8_t length = tail.bytes[0] < 126 ? tail.bytes[0] : 126;
    char path[128] = {};
    const uint8_t from = length > 0 && tail.bytes[1] == ' ' ? 1 : 0;
    for (uint8_t i = from; i < length; ++i) path[i - from] = char(tail.bytes[1 + i]);
    hand_off(text(path));
}
}
