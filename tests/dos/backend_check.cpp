// BACKEND.EXE: the real DOS backend checked on a DOS machine. The first
// letter of the command tail picks one group of checks; each failed check
// writes "FAIL <what>" to standard output, and the exit code tells the
// outcome: the group's own code when every check held, 1 otherwise.
// run_backend_check.py plays the groups in DOSBox and FreeDOS.
//
//   s  start state: .bss and string space zero, ESP's high word zero, on the
//      program's stack                                        exit 13
//   f  files, searches, drives and directories                 exit 10
//   p  version, Ctrl-Break checking, vectors, the Ctrl+C handler exit 11
//   m  the program's memory block and other blocks            exit 12
//   i  device information: 20 + 1 (stdin is the console) + 2 (stdout is)
//   z  divide error through the own handler                   exit 30
//   o  overflow (INTO) through the own handler                exit 31
//   c  critical error "not ready" on a block device, raised by a stand-in
//      for DOS that calls INT 24h as DOS does                  exit 64 + 02h
//   q  the same for "out of paper" on a character device      exit 64 + 09h + 16
//   a  the same "not ready" while critical errors are abandoned: the call
//      fails with error 83 and the program goes on; abandoned no more, a
//      "write fault" on a character device                    exit 64 + 0Ah + 16
//   b  a real critical error: create B:\X.TMP                 exit 64 + code (+16)
// After a critical error the check also asks that the program is back on its
// own stack near the failed call and that DOS answers again.
#include <cstdint>

#include "platform/console.h"
#include "platform/dos/registers.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/process.h"

extern "C" uint8_t vorni_clear_start[], vorni_stack_bottom[], vorni_stack_top[],
    vorni_string_space_start[], vorni_clear_end[];

namespace vorni {

namespace {
uint8_t failures;
uint8_t start_drive;
uint32_t esp_at_critical_call;

void print(const char* s) {
    while (*s) dos_direct_console_output(static_cast<uint8_t>(*s++));
}

void expect(bool ok, const char* what) {
    if (ok) return;
    print("FAIL ");
    print(what);
    print("\r\n");
    ++failures;
}

[[noreturn]] void end_group(uint8_t code) {
    dos_end_process(failures ? 1 : code);
}

uint32_t stack_pointer() {
    uint32_t esp;
    asm volatile("movl %%esp, %0" : "=r"(esp));
    return esp;
}

bool same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

bool all_zero(const uint8_t* from, const uint8_t* to) {
    for (const uint8_t* p = from; p < to; ++p)
        if (*p) return false;
    return true;
}

// The PSP's command tail: length at 80h, text from 81h, CR after it. The
// address goes through an empty asm so that the compiler does not take the
// fixed address for an object of no size.
const volatile uint8_t* command_tail() {
    uintptr_t address = 0x80;
    asm("" : "+r"(address));
    return reinterpret_cast<const volatile uint8_t*>(address);
}

char group_letter() {
    const volatile uint8_t* tail = command_tail();
    for (uint8_t i = 1; i <= tail[0]; ++i)
        if (tail[i] != ' ') return static_cast<char>(tail[i]);
    return 0;
}

void check_start_state() {
    expect(all_zero(vorni_clear_start, vorni_stack_bottom), ".bss is zero at start");
    expect(all_zero(vorni_string_space_start, vorni_clear_end), "string space is zero at start");
    const uint32_t esp = stack_pointer();
    const uint32_t top = dos::offset_of(vorni_stack_top);
    expect(esp >> 16 == 0, "ESP's high word is zero");
    expect(esp < top && esp + 1024 > top, "running near the top of the program's stack");
}

void check_files() {
    const char* name = "BCHECK1.TMP";
    const char data[] = "hello, dos world";
    DosResult<FileHandle> file = dos_create(name, 0);
    expect(file.ok(), "create");
    DosResult<uint16_t> wrote = dos_write(file.value, data, 16);
    expect(wrote.ok() && wrote.value == 16, "write 16 bytes");
    DosResult<uint32_t> at = dos_seek(file.value, SeekOrigin::start, 7);
    expect(at.ok() && at.value == 7, "seek from the start");
    DosResult<uint16_t> cut = dos_write(file.value, data, 0);
    expect(cut.ok() && cut.value == 0, "a write of 0 bytes");
    DosResult<uint32_t> end = dos_seek(file.value, SeekOrigin::end, 0);
    expect(end.ok() && end.value == 7, "a write of 0 bytes cuts the file");
    DosResult<uint32_t> back = dos_seek(file.value, SeekOrigin::current, -3);
    expect(back.ok() && back.value == 4, "seek back from the current position");
    expect(dos_close(file.value).ok(), "close");
    expect(dos_close(file.value).error == DosError::invalid_handle, "close of a closed handle: 6");

    file = dos_open(name, FileAccess::read_only);
    expect(file.ok(), "open for reading");
    char buffer[32] = {};
    DosResult<uint16_t> read = dos_read(file.value, buffer, sizeof buffer);
    expect(read.ok() && read.value == 7 && same(buffer, "hello, "), "read back");
    read = dos_read(file.value, buffer, sizeof buffer);
    expect(read.ok() && read.value == 0, "read at the end gives 0 bytes");
    expect(dos_write(file.value, data, 1).error == DosError::access_denied,
           "write through a read-only handle: 5");
    expect(dos_close(file.value).ok(), "close after reading");

    expect(dos_open("NOSUCH.XYZ", FileAccess::read_only).error == DosError::file_not_found,
           "open of a missing file: 2");
    expect(dos_open("\\NODIR\\X.TMP", FileAccess::read_only).error == DosError::path_not_found,
           "open in a missing directory: 3");
    expect(dos_extended_error().code == uint16_t(DosError::path_not_found),
           "extended error of the last call");

    expect(dos_rename(name, "BCHECK2.TMP").ok(), "rename");
    expect(dos_rename(name, "BCHECK3.TMP").error == DosError::file_not_found,
           "rename of a missing file: 2");
    FindData found{};
    expect(dos_find_first("BCHECK?.TMP", 0, found).ok() && same(found.name, "BCHECK2.TMP") &&
               found.size == 7,
           "find first");
    expect(dos_find_next(found).error == DosError::no_more_files, "find next at the end: 18");
    const DosError none = dos_find_first("*.NON", 0, found).error;
    expect(none == DosError::no_more_files || none == DosError::file_not_found,
           "find first without a match: 18 or 2");
    expect(dos_delete("BCHECK2.TMP").ok(), "delete");
    expect(dos_delete("BCHECK2.TMP").error == DosError::file_not_found, "delete again: 2");

    const volatile uint8_t* tail = command_tail();
    expect(tail[1 + tail[0]] == 0x0D, "the command tail is whole after the searches");
    dos::Registers dta{0x2F00};
    dos::call_dos(dta);
    expect(dta.bx == 0x80 && vorni_service_es == program_segment(), "the DTA is PSP:0080h again");

    const uint8_t drive = dos_current_drive();
    expect(dos_drive_exists(drive + 1), "the current drive exists");
    expect(!dos_drive_exists(20), "drive T does not exist");
    char path[64];
    expect(dos_current_directory(drive + 1, path).ok() && path[0] == 0,
           "the current directory is the root");
    expect(dos_current_directory(20, path).error == DosError::invalid_drive,
           "current directory of a missing drive: 15");
    dos_disk_reset();
}

void check_process() {
    const DosVersion version = dos_version();
    expect(version.major >= 2 && version.minor < 100, "version");

    const bool found = dos_ctrl_break_checking();
    dos_set_ctrl_break_checking(true);
    expect(dos_ctrl_break_checking(), "Ctrl-Break checking on");
    dos_set_ctrl_break_checking(false);
    expect(!dos_ctrl_break_checking(), "Ctrl-Break checking off");
    dos_set_ctrl_break_checking(found);

    const FarPointer old = dos_get_vector(vector_ctrl_c);
    const FarPointer own = own_handler(OwnHandler::ctrl_c);
    dos_set_vector(vector_ctrl_c, own);
    expect(dos_get_vector(vector_ctrl_c) == own, "vector 23h set");
    expect(own.segment == program_segment(), "the handler lies in the program's segment");
    asm volatile("int $0x23" ::: "memory"); // the own handler returns at once
    dos_set_vector(vector_ctrl_c, old);
    expect(dos_get_vector(vector_ctrl_c) == old, "vector 23h put back");
    const FarPointer handlers[] = {own, own_handler(OwnHandler::divide_error),
                                   own_handler(OwnHandler::overflow),
                                   own_handler(OwnHandler::critical_error)};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) expect(!(handlers[i] == handlers[j]), "handlers differ");
}

void check_memory() {
    const Segment self = program_segment();
    expect(self == dos::own_segment(), "the program's block is its PSP");
    expect(dos_resize(self, 0x1000).ok(), "shrink the block to 64 KB");
    DosResult<MemoryAnswer> block = dos_allocate(0x100);
    expect(block.ok() && block.value.segment > self, "allocate 4 KB behind the program");
    DosResult<MemoryAnswer> too_big = dos_allocate(0xFFFF);
    expect(too_big.error == DosError::not_enough_memory && too_big.value.largest > 0,
           "allocate FFFFh paragraphs: 8 and the largest block");
    expect(dos_free(block.value.segment).ok(), "free");
    DosResult<MemoryAnswer> all = dos_resize(self, 0xFFFF);
    expect(all.error == DosError::not_enough_memory && all.value.largest > 0x1000,
           "grow to FFFFh paragraphs: 8 and the most the block can have");
    expect(dos_resize(self, all.value.largest).ok(), "grow to that size");
    expect(paragraphs_holding_data(0) == (dos::offset_of(vorni_string_space_start) + 15) / 16,
           "paragraphs up to the string space");
    expect(paragraphs_holding_data(17) == (dos::offset_of(vorni_string_space_start) + 17 + 15) / 16,
           "paragraphs up to 17 bytes of the string space");
}

[[noreturn]] void check_device_information() {
    DosResult<uint16_t> in = dos_device_info(standard_input);
    DosResult<uint16_t> out = dos_device_info(standard_output);
    expect(in.ok() && out.ok(), "device information");
    const bool in_console = (in.value & (device_is_character | device_console_input)) ==
                            (device_is_character | device_console_input);
    const bool out_console = (out.value & (device_is_character | device_console_output)) ==
                             (device_is_character | device_console_output);
    end_group(static_cast<uint8_t>(20 + (in_console ? 1 : 0) + (out_console ? 2 : 0)));
}

// A stand-in for DOS meeting a critical error: INT 21h AH=EEh pushes the
// caller's registers as DOS does and calls INT 24h with DI = AL (the error
// code) and BP:SI on a block device header (BL = 0) or a character device
// header (BL = 1); every other call goes on to DOS.
extern "C" void vorni_check_fake_dos();
extern "C" FarPointer vorni_check_dos_vector;
FarPointer vorni_check_dos_vector;
asm(".text\n"
    ".code16\n"
    "vorni_check_fake_dos:\n"
    "    cmpb $0xEE, %ah\n"
    "    je 1f\n"
    "    ljmpw *%cs:vorni_check_dos_vector\n"
    "1:  pushw %es\n"
    "    pushw %ds\n"
    "    pushw %bp\n"
    "    pushw %di\n"
    "    pushw %si\n"
    "    pushw %dx\n"
    "    pushw %cx\n"
    "    pushw %bx\n"
    "    pushw %ax\n"
    "    movzbw %al, %di\n"
    "    movw %cs, %bp\n"
    "    movw $vorni_check_block_device, %si\n"
    "    testb %bl, %bl\n"
    "    jz 2f\n"
    "    movw $vorni_check_character_device, %si\n"
    "2:  int $0x24\n"
    "3:  hlt\n" // DOS would go on here after an answer; the handler never gives one
    "    jmp 3b\n"
    "vorni_check_block_device: .word 0xFFFF, 0xFFFF, 0x0000\n"
    "vorni_check_character_device: .word 0xFFFF, 0xFFFF, 0x8000\n"
    ".code16gcc\n");

// Calls the stand-in with the program's own handler in vector 24h; true
// when the call came back with the carry set.
bool call_fake_critical_error(uint8_t code, bool character_device, dos::Registers& r) {
    vorni_check_dos_vector = dos_get_vector(0x21);
    dos_set_vector(vector_critical_error, own_handler(OwnHandler::critical_error));
    dos_set_vector(0x21,
                   FarPointer{dos::offset_of(reinterpret_cast<const void*>(vorni_check_fake_dos)),
                              program_segment()});
    r = dos::Registers{static_cast<uint16_t>(0xEE00 | code), uint16_t(character_device ? 1 : 0)};
    esp_at_critical_call = stack_pointer();
    const bool carry = dos::call_dos(r);
    dos_set_vector(0x21, vorni_check_dos_vector);
    return carry;
}

[[noreturn]] void raise_fake_critical_error(uint8_t code, bool character_device) {
    dos::Registers r;
    call_fake_critical_error(code, character_device, r);
    expect(false, "the call came back after a critical error");
    end_group(1);
}

[[noreturn]] void abandon_fake_critical_error() {
    set_critical_errors_abandoned(true);
    dos::Registers r;
    const bool carry = call_fake_critical_error(critical_not_ready, false, r);
    expect(carry && r.ax == static_cast<uint16_t>(DosError::fail_on_int24),
           "an abandoned critical error fails its call with error 83");
    expect(dos_current_drive() == start_drive, "DOS answers after the abandoned critical error");
    set_critical_errors_abandoned(false);
    raise_fake_critical_error(critical_write_fault, true);
}

[[noreturn]] void raise_real_critical_error() {
    dos_set_vector(vector_critical_error, own_handler(OwnHandler::critical_error));
    esp_at_critical_call = stack_pointer();
    DosResult<FileHandle> file = dos_create("B:\\X.TMP", 0);
    expect(false, file.ok() ? "B:\\X.TMP was created" : "create on B: failed without INT 24h");
    end_group(1);
}
} // namespace

void on_critical_error(CriticalError error) {
    const uint32_t esp = stack_pointer();
    if (vorni_check_dos_vector.segment != 0) dos_set_vector(0x21, vorni_check_dos_vector);
    expect(esp < esp_at_critical_call && esp + 512 > esp_at_critical_call,
           "back on the program's stack near the failed call");
    expect(dos_current_drive() == start_drive, "DOS answers after the critical error");
    end_group(static_cast<uint8_t>(64 + error.code + (error.character_device ? 16 : 0)));
}

void on_divide_error() {
    end_group(30);
}

void on_overflow() {
    end_group(31);
}

void program_main() {
    const char group = group_letter();
    if (group == 's') {
        check_start_state();
        end_group(13);
    }
    start_drive = dos_current_drive();
    switch (group) {
    case 'f': check_files(); end_group(10);
    case 'p': check_process(); end_group(11);
    case 'm': check_memory(); end_group(12);
    case 'i': check_device_information();
    case 'z': {
        dos_set_vector(vector_divide_error, own_handler(OwnHandler::divide_error));
        volatile uint16_t zero = 0;
        volatile uint16_t quotient = static_cast<uint16_t>(100 / zero);
        (void)quotient;
        expect(false, "no divide error");
        end_group(1);
    }
    case 'o':
        dos_set_vector(vector_overflow, own_handler(OwnHandler::overflow));
        asm volatile("movb $0x7F, %%al\n\t"
                     "addb $1, %%al\n\t"
                     "into" ::
                         : "eax", "cc");
        expect(false, "no overflow");
        end_group(1);
    case 'c': raise_fake_critical_error(critical_not_ready, false);
    case 'q': raise_fake_critical_error(critical_out_of_paper, true);
    case 'a': abandon_fake_critical_error();
    case 'b': raise_real_critical_error();
    default: expect(false, "a known group letter in the command tail"); end_group(1);
    }
}

} // namespace vorni
