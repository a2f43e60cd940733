// EXITPROB.EXE: does, one by one, the things the upgrade program does with
// its handles, its memory and the command interpreter, then ends with INT
// 21h AH=4Ch and exit code 0. The first word of the command tail names the
// steps, one letter each; the rest of the tail is the command line that `x`
// runs:
//
//   w  a line to standard output through INT 21h AH=40h (handle 1)
//   o  a line to standard output through INT 21h AH=06h
//   d  duplicate handle 1 (AH=45h) and close the duplicate (AH=3Eh)
//   t  a handle table of 20 entries (AH=67h)
//   m  shrink the program's block to what it holds (AH=4Ah)
//   g  grow it back to the most DOS gives (AH=4Ah)
//   x  run COMSPEC /C with the rest of the tail (AX=4B00h); the interpreter
//      inherits every handle
//   f  create EXITPROB.OUT in the current directory and write a line to it,
//      leaving it open
//   c  close that file
//
//   EXITPROB wx copy A.DAT B.DAT      write, then run the copy, then end
//
// A step that DOS refuses is not reported: the probe is played to see how an
// engine copes with each step, not to check DOS's answers.
#include <cstdint>

#include "platform/console.h"
#include "platform/dos/memory_call.h"
#include "platform/dos/registers.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/programs.h"
#include "tests/dos/probe_log.h"

namespace vorni {

namespace {
constexpr char line[] = "exit probe\r\n";
constexpr uint16_t line_bytes = sizeof line - 1;
constexpr uint16_t handle_table_entries = 20;

void duplicate_and_close_output() {
    dos::Registers r{0x4500};
    r.bx = standard_output;
    if (!dos::call_dos(r)) (void)dos_close(r.ax);
}

void set_handle_count() {
    dos::Registers r{0x6700};
    r.bx = handle_table_entries;
    (void)dos::call_dos(r);
}

// Through DOS's call itself, not dos_resize: g++ realigns the stack of a
// function that drops a result returned in memory, which the 16-bit calls
// refuse.
void resize_own_block(uint16_t paragraphs) {
    (void)dos::memory_call(dos::resize, paragraphs, program_segment());
}

void grow_fully() {
    DosResult<uint16_t> all = dos::memory_call(dos::resize, 0xFFFF, program_segment());
    if (!all.ok()) resize_own_block(all.value);
}

// "/C " and the tail's bytes from `from` on, as the interpreter's tail.
CommandTail interpreter_tail(const CommandTail& own, uint8_t from) {
    CommandTail tail{};
    uint8_t length = 0;
    for (const char* p = "/C "; *p; ++p) tail.bytes[1 + length++] = uint8_t(*p);
    for (uint8_t i = from; i < own.bytes[0] && length < 126; ++i)
        tail.bytes[1 + length++] = own.bytes[1 + i];
    tail.bytes[0] = length;
    tail.bytes[1 + length] = '\r';
    return tail;
}

void run_interpreter(const CommandTail& tail) {
    char interpreter[80];
    if (!probe::environment_value("COMSPEC", interpreter, sizeof interpreter)) return;
    FileControlBlock first{}, second{};
    (void)dos_execute(interpreter, tail, first, second);
}
} // namespace

void program_main() {
    const CommandTail own = own_command_tail();
    uint8_t start = 0;
    while (start < own.bytes[0] && own.bytes[1 + start] == ' ') ++start;
    uint8_t end = start;
    while (end < own.bytes[0] && own.bytes[1 + end] != ' ') ++end;
    const CommandTail command = interpreter_tail(own, uint8_t(end + 1));

    FileHandle file = 0xFFFF; // none yet: DOS refuses to close it
    for (uint8_t i = start; i < end; ++i) {
        switch (own.bytes[1 + i]) {
        case 'w': (void)dos_write(standard_output, line, line_bytes); break;
        case 'o':
            for (uint16_t k = 0; k < line_bytes; ++k) dos_direct_console_output(uint8_t(line[k]));
            break;
        case 'd': duplicate_and_close_output(); break;
        case 't': set_handle_count(); break;
        case 'm': resize_own_block(paragraphs_holding_data(0)); break;
        case 'g': grow_fully(); break;
        case 'x': run_interpreter(command); break;
        case 'f': {
            DosResult<FileHandle> created = dos_create("EXITPROB.OUT", 0);
            if (created.ok()) {
                file = created.value;
                (void)dos_write(file, line, line_bytes);
            }
            break;
        }
        case 'c': (void)dos_close(file); break;
        }
    }
    dos_end_process(0);
}

} // namespace vorni
