// The replacement of this program by the suite's main program inside the
// same process. The upgrade program gives up its memory, copies a small
// loader to the top of its own block and jumps to it; the loader has DOS
// load the main program over the upgrade program (INT 21h AX=4B03h, load
// overlay) at PSP+10h and starts it with the registers a DOS start gives.
//
// The loader lies above all that the load writes: DOS returns from the call
// into it, and its messages, data and stack must still be there. It is
// entered at its INT 21h with the call's registers set (AX=4B03h, DS:DX the
// name, ES:BX the parameter block) and CS = DS = ES = SS = its own segment;
// its code is position independent and finds its data (LoaderData, copied
// right behind the code, the name last) and its stack top by offsets.
#include <cstddef>

#include "core/bytes.h"
#include "platform/dos/far_memory.h"
#include "platform/dos/memory_call.h"
#include "platform/dos/process_header.h"
#include "platform/dos/registers.h"
#include "platform/process.h"
#include "platform/programs.h"

extern "C" {
extern const uint8_t vorni_loader_start[];
extern uint8_t vorni_loader_data[]; // LoaderData's room, filled before the copy
extern const char vorni_loader_message_start[];
extern const char vorni_loader_no_memory_text[];
}

// The data offsets below are LoaderData's (static_asserts further down).
#define VORNI_LOADER_DATA "(vorni_loader_data - vorni_loader_start)"
asm(".section .text.vorni_loader,\"ax\",@progbits\n"
    ".code16\n"
    ".globl vorni_loader_start\n"
    "vorni_loader_start:\n"
    "    int $0x21\n"
    // DOS 2 may have changed every register but CS:IP; the carry stays.
    "    movw %cs, %bx\n"
    "    movw %bx, %ds\n"
    "    movw %bx, %ss\n"
    "    movw " VORNI_LOADER_DATA "+16, %sp\n"
    "    jc 3f\n"
    "    movw " VORNI_LOADER_DATA "+12, %ax\n"
    "    movw " VORNI_LOADER_DATA "+10, %ss\n"
    "    movw " VORNI_LOADER_DATA "+8, %sp\n"
    "    cmpb $0, " VORNI_LOADER_DATA "+18\n"
    "    je 1f\n"
    "    pushw $0\n"
    "1:  movw " VORNI_LOADER_DATA "+14, %bx\n"
    "    movw %bx, %es\n"
    "    movw %bx, %ds\n"
    "    ljmpw *%cs:" VORNI_LOADER_DATA "+4\n"
    // The message: the common start, then the part the error code chooses.
    "3:  movw $(vorni_loader_no_memory_text - vorni_loader_start), %dx\n"
    "    cmpw $1, %ax\n"
    "    je 4f\n"
    "    cmpw $11, %ax\n"
    "    je 4f\n"
    "    cmpw $10, %ax\n"
    "    jne 5f\n"
    "    movw $(7f - vorni_loader_start), %dx\n"
    "    jmp 5f\n"
    "4:  movw $(6f - vorni_loader_start), %dx\n"
    "5:  pushw %dx\n"
    "    movw $(vorni_loader_message_start - vorni_loader_start), %dx\n"
    "    movb $0x09, %ah\n"
    "    int $0x21\n"
    "    popw %dx\n"
    "    movb $0x09, %ah\n"
    "    int $0x21\n"
    "    movw $0x4CFF, %ax\n"
    "    int $0x21\n"
    ".globl vorni_loader_message_start\n"
    "vorni_loader_message_start:\n"
    "    .ascii \"\\r\\nrun-time error R600$\"\n"
    ".globl vorni_loader_no_memory_text\n"
    "vorni_loader_no_memory_text:\n"
    "    .ascii \"5\\r\\n- not enough memory on exec\\r\\n$\"\n"
    "6:  .ascii \"6\\r\\n- bad format on exec\\r\\n$\"\n"
    "7:  .ascii \"7\\r\\n- bad environment on exec\\r\\n$\"\n"
    // The code and messages padded to loader_code_bytes (the assembler
    // refuses more, link.ld checks the offset), then LoaderData's room.
    "    .org 204\n"
    ".globl vorni_loader_data\n"
    "vorni_loader_data:\n"
    "    .skip 20\n"
    ".code16gcc\n"
    ".text\n");
#undef VORNI_LOADER_DATA

// The plan of the new environment, three walks of the memory chain and the
// move of the environment before the loader takes over, in assembly:
// the compiled far accesses were three times the size. DS = ES = the PSP on
// entry and on return; INT 21h is called directly (neither call meets a
// critical error, and DOS's own handler is back in place by then).
extern "C" {
// The memory the process `psp` can use: its own block and the blocks after
// it that are its own or free, up to another program's block, the
// environment block that stays (`kept_environment`, 0 for none) or the
// chain's end (the arena headers between them count as well). Under DOS 2
// (`dos_major` below 3), 281h paragraphs of it stay reserved. The whole
// chain from the process on is less than 64K paragraphs.
uint16_t vorni_usable_paragraphs(uint16_t psp, uint16_t kept_environment, uint8_t dos_major);
// A block of its own for the environment, placed above the room the program
// takes: the old block `old` is freed, the process's block grown as far as
// DOS allows and shrunk by the new block's `paragraphs` and its header, so
// that DOS puts the new block right behind (or into a hole below that fits
// it); the strings (`strings_bytes`) and the word after them are copied and
// PSP:2Ch names the new block. Returns it, or 0 when DOS has no block for it.
uint16_t vorni_separate_environment(uint16_t old, uint16_t paragraphs, uint16_t strings_bytes);
// Frees every block of the process `psp` but its own and `environment`,
// walking the chain from its first block (INT 21h AH=52h, the word before
// ES:BX). The blocks (16 at most) are found first and freed afterwards.
void vorni_free_other_blocks(uint16_t psp, uint16_t environment);
// From DOS 4 on a block's arena header carries its program's name: the last
// part of the ASCIIZ full name `name` up to its extension, at most 8
// characters, the rest zero, as DOS writes it when it starts a program.
void vorni_name_process_block(uint16_t psp, const char* name);
}
asm(".text\n"
    ".code16\n"
    ".globl vorni_plan_environment\n"
    "vorni_plan_environment:\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movw %ax, %bx\n" // BX = the plan
    "    movw 0x2C, %ax\n"
    "    movw %ax, (%bx)\n" // the old block
    "    movw %ax, %es\n"
    "    movw %cx, %si\n" // SI = the DOS version
    "    xorw %di, %di\n"
    "    movw $-1, %cx\n"
    "    xorb %al, %al\n"
    "1:  scasb\n" // an empty string ends the strings
    "    je 2f\n"
    "    repne scasb\n" // past this string's zero
    "    jmp 1b\n"
    "2:  movw %di, 2(%bx)\n"
    "    movw %si, %cx\n"
    "    cmpb $3, %cl\n" // from DOS 3 on the word and the name follow
    "    jb 3f\n"
    "    addw %dx, %di\n"
    "    incw %di\n"
    "    incw %di\n"
    "3:  addw $15, %di\n"
    "    shrw $4, %di\n"
    "    movw %di, 4(%bx)\n" // the paragraphs it takes
    "    movw (%bx), %ax\n"
    "    decw %ax\n"
    "    movw %ax, %es\n" // in place: the old block's arena header is one,
    "    xorb %al, %al\n"
    "    movb %es:0, %ah\n"
    "    cmpb $0x4D, %ah\n"
    "    je 4f\n"
    "    cmpb $0x5A, %ah\n"
    "    jne 5f\n"
    "4:  movw %cs, %si\n" // the process's own,
    "    cmpw %si, %es:1\n"
    "    jne 5f\n"
    "    cmpw %di, %es:3\n" // and holds the new environment
    "    jb 5f\n"
    "    incb %al\n"
    "5:  movb %al, 6(%bx)\n"
    "    jmp 4f\n"
    ".globl vorni_usable_paragraphs\n"
    "vorni_usable_paragraphs:\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movw %ax, %bx\n" // BX = the process
    "    decw %ax\n"
    "    movw $-1, %si\n" // SI = the total: the first block's header is not counted
    "1:  movw %ax, %es\n"
    "    incw %ax\n" // AX = its block
    "    movw %es:1, %di\n"
    "    cmpw %bx, %di\n" // the process's own, or free?
    "    je 2f\n"
    "    testw %di, %di\n"
    "    jnz 3f\n"
    "2:  cmpw %dx, %ax\n" // the environment that stays ends it
    "    je 3f\n"
    "    movw %es:3, %di\n"
    "    addw %di, %si\n" // the block and the header before it
    "    incw %si\n"
    "    addw %di, %ax\n" // AX = the next arena header
    "    cmpb $0x4D, %es:0\n" // 'M': more follow
    "    je 1b\n"
    "3:  cmpb $3, %cl\n"
    "    jae 5f\n"
    "    subw $0x281, %si\n"
    "    jae 5f\n"
    "    xorw %si, %si\n"
    "5:  movw %si, %ax\n"
    "    jmp 4f\n"
    ".globl vorni_separate_environment\n"
    "vorni_separate_environment:\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movw %ax, %si\n" // SI = the old block, DI = the new one's paragraphs
    "    movw %dx, %di\n"
    "    pushw %cx\n"
    "    movw %ax, %es\n"
    "    movb $0x49, %ah\n"
    "    int $0x21\n"
    "    pushw %cs\n"
    "    popw %es\n"
    "    movw $0xFFFF, %bx\n"
    "    movb $0x4A, %ah\n"
    "    int $0x21\n"
    "    jnc 6f\n"
    "    subw %di, %bx\n" // BX = the most DOS offers, less the block and its header
    "    jbe 6f\n"
    "    decw %bx\n"
    "    jz 6f\n"
    "    movb $0x4A, %ah\n"
    "    int $0x21\n"
    "6:  movw %di, %bx\n"
    "    movb $0x48, %ah\n"
    "    int $0x21\n"
    "    popw %cx\n"
    "    jc 7f\n"
    "    movw %ax, %es\n"
    "    movw %ax, 0x2C\n"
    "    incw %cx\n" // the strings and the word after them
    "    incw %cx\n"
    "    xorw %di, %di\n"
    "    movw %si, %ds\n"
    "    xorw %si, %si\n"
    "    rep movsb\n"
    "    pushw %cs\n"
    "    popw %ds\n"
    "    jmp 4f\n"
    "7:  xorw %ax, %ax\n"
    "    jmp 4f\n"
    ".globl vorni_free_other_blocks\n"
    "vorni_free_other_blocks:\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movw %ax, %si\n" // SI = the process, DI = its environment
    "    movw %dx, %di\n"
    "    movb $0x52, %ah\n"
    "    int $0x21\n"
    "    movw %es:-2(%bx), %ax\n" // AX = the first arena header
    "    xorw %cx, %cx\n" // CX = the blocks found, pushed
    "1:  movw %ax, %es\n"
    "    incw %ax\n" // AX = its block
    "    cmpw %si, %es:1\n"
    "    jne 2f\n"
    "    cmpw %si, %ax\n"
    "    je 2f\n"
    "    cmpw %di, %ax\n"
    "    je 2f\n"
    "    cmpw $16, %cx\n"
    "    jae 2f\n"
    "    pushw %ax\n"
    "    incw %cx\n"
    "2:  addw %es:3, %ax\n" // the next arena header
    "    cmpb $0x4D, %es:0\n" // 'M': more follow
    "    je 1b\n"
    "3:  jcxz 4f\n"
    "    popw %es\n"
    "    movb $0x49, %ah\n"
    "    int $0x21\n"
    "    decw %cx\n"
    "    jmp 3b\n"
    ".globl vorni_name_process_block\n"
    "vorni_name_process_block:\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    decw %ax\n"
    "    movw %ax, %es\n" // ES = the arena header
    "    movw %dx, %si\n"
    "    movw %dx, %bx\n" // BX = where the last part begins
    "5:  lodsb\n"
    "    testb %al, %al\n"
    "    jz 7f\n"
    "    cmpb $0x5C, %al\n" // '\\'
    "    je 6f\n"
    "    cmpb $0x3A, %al\n" // ':'
    "    jne 5b\n"
    "6:  movw %si, %bx\n"
    "    jmp 5b\n"
    "7:  movw %bx, %si\n"
    "    movw $8, %di\n" // ES:DI = the name field, 8 bytes
    "    movw %di, %cx\n"
    "8:  lodsb\n"
    "    cmpb $0x2E, %al\n" // '.' or the zero ends the name
    "    je 9f\n"
    "    testb %al, %al\n"
    "    jz 9f\n"
    "    stosb\n"
    "    loop 8b\n"
    "9:  xorb %al, %al\n" // the rest zero (none after 8 characters)
    "    rep stosb\n"
    "4:  pushw %cs\n"
    "    popw %es\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    retw\n"
    ".code16gcc\n"
    ".text\n");

namespace vorni {

using dos::offset_of;
using dos::own_segment;

namespace {
// What the loader reads, at the offsets its code uses; the ASCIIZ program name
// follows it.
struct LoaderData {
    uint16_t load_segment; // the load-overlay parameter block: where,
    uint16_t relocation;   // and the segment the image is relocated to
    uint16_t entry_ip;
    uint16_t entry_cs;
    uint16_t entry_sp;
    uint16_t entry_ss;
    uint16_t entry_ax; // AL, AH: FFh for an invalid drive in the FCBs
    uint16_t psp;
    uint16_t stack_top;      // the loader's own stack, at the end of its room
    uint8_t store_zero_word; // a memory image finds a zero word at SS:SP
    uint8_t unused;
} __attribute__((packed));
static_assert(offsetof(LoaderData, entry_ip) == 4);
static_assert(offsetof(LoaderData, entry_sp) == 8);
static_assert(offsetof(LoaderData, entry_ss) == 10);
static_assert(offsetof(LoaderData, entry_ax) == 12);
static_assert(offsetof(LoaderData, psp) == 14);
static_assert(offsetof(LoaderData, stack_top) == 16);
static_assert(offsetof(LoaderData, store_zero_word) == 18);
static_assert(sizeof(LoaderData) == 20);
// The code and messages with LoaderData in loader_fixed_bytes.
constexpr uint16_t loader_code_bytes = 204;
static_assert(loader_fixed_bytes - sizeof(LoaderData) == loader_code_bytes);

constexpr uint16_t psp_paragraphs = 16;
constexpr uint16_t fcb_bytes = 16;
constexpr uint16_t handle_table_entries = 20;
constexpr uint8_t exit_arena_damaged = 7;
constexpr uint8_t exit_does_not_fit = 8;
constexpr uint8_t exit_failed = 255;
constexpr uint16_t largest_request = 0xFFFF;

[[noreturn]] void end_process(uint8_t code) {
    dos_end_process(code);
}

void write_dollar_text(const char* text) {
    (void)dos::ax_of(0x0900, offset_of(text));
}

[[noreturn]] void not_enough_memory() {
    write_dollar_text(vorni_loader_message_start);
    write_dollar_text(vorni_loader_no_memory_text);
    end_process(exit_failed);
}

// The largest request: DOS's memory chain is damaged when it answers error 7.
void check_memory_chain() {
    if (dos::memory_call(dos::allocate, largest_request, 0).error == DosError::arena_trashed)
        end_process(exit_arena_damaged);
}

// The new environment: the strings, and from DOS 3 on the word after them
// and the full program name, which the program finds as its own name. It
// goes where a direct start's would, into the old block, when that block is
// the process's own and holds it: the strings and the word are already there.
// Else the old block is freed and the new one placed above the room the
// program takes.
struct EnvironmentPlan {
    uint16_t old_segment;
    uint16_t strings_bytes; // with the empty string ending them
    uint16_t paragraphs;
    bool in_place;
};
static_assert(offsetof(EnvironmentPlan, strings_bytes) == 2);
static_assert(offsetof(EnvironmentPlan, paragraphs) == 4);
static_assert(offsetof(EnvironmentPlan, in_place) == 6);
// In assembly, with the chain walks below: `plan` for a program name of
// `name_size` bytes (its zero included) under DOS `dos_major`.
extern "C" void vorni_plan_environment(EnvironmentPlan* plan, uint16_t name_size,
                                       uint8_t dos_major);

// Grows the block as far as DOS allows; 0 when DOS refuses even that.
uint16_t grow_fully(uint16_t block) {
    DosResult<uint16_t> all = dos::memory_call(dos::resize, largest_request, block);
    if (all.ok()) return largest_request;
    if (all.error != DosError::not_enough_memory ||
        !dos::memory_call(dos::resize, all.value, block).ok())
        return 0;
    return all.value;
}

// Fills the new environment (the program's name, from DOS 3 on); a block of
// its own is named by the process header.
uint16_t new_environment(const MainProgram& program, DosVersion version,
                         const EnvironmentPlan& plan) {
    uint16_t environment = plan.old_segment;
    if (!plan.in_place) {
        environment = vorni_separate_environment(plan.old_segment, plan.paragraphs,
                                                 plan.strings_bytes);
        if (environment == 0) end_process(exit_does_not_fit);
    }
    if (version.major >= 3)
        dos::copy_to_far(environment, static_cast<uint16_t>(plan.strings_bytes + 2),
                         program.full_name, program.name_bytes);
    return environment;
}

void set_handle_count() {
    (void)dos::ax_of(0x6700, 0, 0, handle_table_entries);
}

// Filled where it lies, behind the loader's code, and copied with it.
void fill_loader_data(const MainProgram& program, uint16_t psp, uint16_t below_loader_paragraphs,
                      uint16_t loader_bytes) {
    LoaderData& data = *reinterpret_cast<LoaderData*>(vorni_loader_data);
    const uint16_t load_segment = static_cast<uint16_t>(psp + psp_paragraphs);
    data.load_segment = load_segment;
    data.relocation = load_segment;
    data.psp = psp;
    data.stack_top = loader_bytes;
    data.entry_ax = program.blocks.entry_ax;
    // A memory image: the loader pushes the zero word, SP ends 2 bytes below
    // the loader (0 when 64 KB or more lie below it).
    data.entry_ss = psp;
    data.entry_cs = psp;
    data.entry_ip = 0x100;
    data.entry_sp = below_loader_paragraphs >= 0x1000 ? 0 : uint16_t(below_loader_paragraphs << 4);
    data.store_zero_word = 1;
    if (program.is_exe) {
        const uint16_t* w = program.header_words;
        data.entry_ss = static_cast<uint16_t>(w[7] + load_segment);
        data.entry_sp = w[8];
        data.entry_ip = w[10];
        data.entry_cs = static_cast<uint16_t>(w[11] + load_segment);
        data.store_zero_word = 0;
    }
}

// The top of memory after the grown block, as DOS sets it for a program it
// starts; the DTA; the two default control blocks: 32 zero bytes, then the
// parser's 12 bytes of each.
void prepare_process_header(const MainProgram& program, uint16_t memory_top) {
    dos::ProcessHeader& header = dos::vorni_process_header;
    header.memory_top = memory_top;
    (void)dos::ax_of(0x1A00, offset_of(header.command_tail));
    copy_bytes(header.first_fcb, program.blocks.first.bytes, fcb_bytes);
    copy_bytes(header.second_fcb, program.blocks.second.bytes, fcb_bytes);
}

// Enters the loader at its INT 21h with the load-overlay call's registers
// (the constants loaded in the asm, in 16-bit moves).
[[noreturn]] void enter_loader(uint16_t loader_segment, uint16_t stack_top) {
    asm volatile("movw $0x4B03, %%ax\n\t"
                 "movw %[data], %%bx\n\t"
                 "movw %[name], %%dx\n\t"
                 "movw %w0, %%ds\n\t"
                 "movw %w0, %%es\n\t"
                 "movw %w0, %%ss\n\t"
                 "movw %w1, %%sp\n\t"
                 "pushw %w0\n\t"
                 "pushw $0\n\t"
                 "lretw"
                 :
                 : "c"(loader_segment), "S"(stack_top), [data] "i"(loader_code_bytes),
                   [name] "i"(loader_code_bytes + sizeof(LoaderData)));
    __builtin_unreachable();
}
} // namespace

static_assert(loader_paragraphs(MainProgram{}) * 16 >= loader_fixed_bytes + loader_stack_bytes);

void replace_program(const MainProgram& program) {
    const uint16_t psp = own_segment();
    const DosVersion version = dos_version();
    check_memory_chain();
    EnvironmentPlan plan;
    vorni_plan_environment(&plan, program.name_bytes, version.major);
    uint32_t usable =
        vorni_usable_paragraphs(psp, plan.in_place ? plan.old_segment : 0, version.major);
    const uint32_t environment_cost = plan.in_place ? 0 : uint32_t(plan.paragraphs) + 1;
    if (usable < environment_cost || !main_program_fits(program, usable - environment_cost))
        end_process(exit_does_not_fit);

    uint16_t environment = new_environment(program, version, plan);
    if (version.major > 3 || (version.major == 3 && version.minor >= 30)) set_handle_count();
    vorni_free_other_blocks(psp, environment);

    const uint16_t room = loader_paragraphs(program);
    uint16_t block_paragraphs = grow_fully(psp);
    if (block_paragraphs < room) not_enough_memory();
    if (version.major >= 4) vorni_name_process_block(psp, program.full_name);

    const uint16_t loader_segment = static_cast<uint16_t>(psp + block_paragraphs - room);
    fill_loader_data(program, psp, uint16_t(block_paragraphs - room), uint16_t(room * 16));
    dos::copy_to_far(loader_segment, 0, vorni_loader_start, loader_fixed_bytes);
    dos::copy_to_far(loader_segment, loader_fixed_bytes, program.full_name, program.name_bytes);
    prepare_process_header(program, static_cast<uint16_t>(psp + block_paragraphs));
    enter_loader(loader_segment, uint16_t(room * 16));
}

} // namespace vorni
