// CMDLINES.EXE: the program's own start-up, then run_command alone for the
// command line in its command tail (the blank that DOS's shell puts before it
// dropped), then the release that the hand-off uses, and exit code 0. With
// a stand-in interpreter as COMSPEC, the interpreter records what each line
// gives it. Linked with --wrap for upgrade_run, so that it runs in place of
// the upgrade.
#include <cstdint>

#include "core/text.h"
#include "install/run_command.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "runtime/close_down.h"

extern "C" {
// vorni::upgrade_run()
[[noreturn]] void __wrap__ZN5vorni11upgrade_runEv() {
    using namespace vorni;
    const CommandTail tail = own_command_tail();
    const uint8_t length = tail.bytes[0] < 126 ? tail.bytes[0] : 126;
    char line[128] = {};
    uint8_t from = length > 0 && tail.bytes[1] == ' ' ? 1 : 0;
    for (uint8_t i = from; i < length; ++i) line[i - from] = char(tail.bytes[1 + i]);
    run_command(text(line));
    release_all();
    dos_end_process(0);
}
}
