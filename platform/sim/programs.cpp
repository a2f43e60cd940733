// The program services of DOS on the simulated PC: the environment block,
// the file-name parser (INT 21h AH=29h), the command tail, load-and-execute
// of a registered program (AX=4B00h) with its memory taken from the arena,
// and the hand-off, where the registered main program runs in this
// program's place and its exit code ends the process.
#include <algorithm>
#include <string>

#include "platform/memory.h"
#include "platform/programs.h"
#include "platform/sim/file_io.h"
#include "platform/sim/machine.h"
#include "platform/sim/program_registry.h"
#include "platform/sim/service_call.h"

namespace vorni {

using namespace sim;

namespace {
// What the built-in command interpreter needs to start (COMMAND.COM's
// resident and transient parts take about this much).
constexpr uint16_t interpreter_paragraphs = 0x0180;
constexpr uint16_t psp_paragraphs = 16;
// Where a child's return lands in this program: DOS points vector 22h at it
// when it starts the child, and the child's end leaves it there.
constexpr uint16_t exec_return_offset = 0x0F00;

// The environment block's bytes: the strings, the empty string, and from
// DOS 3 on the count word and `program_name`.
std::string environment_block(const Machine& machine, const std::string& program_name) {
    std::string block;
    for (const std::string& string : machine.environment()) block += string + '\0';
    block += '\0';
    if (machine.dos_version().major >= 3) block += std::string("\1\0", 2) + program_name + '\0';
    return block;
}

uint16_t paragraphs_for(size_t bytes) {
    return uint16_t((bytes + 15) / 16);
}

// What ends a name or extension field for the FreeDOS kernel's parser: a
// control byte or blank and / " [ ] < > | . (a backslash, a colon or a
// comma stay part of the name).
bool ends_field(uint8_t byte) {
    return byte <= 0x20 || byte == '/' || byte == '"' || byte == '[' || byte == ']' ||
           byte == '<' || byte == '>' || byte == '|' || byte == '.';
}

uint8_t upper(uint8_t byte) {
    return byte >= 'a' && byte <= 'z' ? uint8_t(byte - 'a' + 'A') : byte;
}

// One field of a name: up to `width` characters, '*' filling the rest with
// '?' and ending it, blanks padding it. A longer name stops at the width,
// its rest left for the next parse.
const uint8_t* parse_field(const uint8_t* p, uint8_t* field, int width) {
    int n = 0;
    uint8_t fill = ' ';
    while (n < width && !ends_field(*p)) {
        if (*p == '*') {
            fill = '?';
            ++p;
            break;
        }
        field[n++] = upper(*p++);
    }
    while (n < width) field[n++] = fill;
    return p;
}

std::string tail_text(const CommandTail& tail) {
    const uint8_t length = tail.bytes[0] < 127 ? tail.bytes[0] : 127;
    return std::string(reinterpret_cast<const char*>(tail.bytes + 1), length);
}

// What DOS asks of the largest free block to start a program file, the
// process header included: for an EXE the load module (its pages less the
// header and the unused end of the last page) and the minimum its header
// asks for beyond it, for a memory image its bytes.
uint32_t start_need_paragraphs(const std::string& file) {
    if (file.size() < 28 || file.compare(0, 2, "MZ") != 0)
        return paragraphs_for(file.size()) + psp_paragraphs;
    const auto word = [&file](size_t at) {
        return uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8;
    };
    const uint32_t last_page_bytes = word(2), pages = word(4), header_paragraphs = word(8);
    const uint32_t min_extra = word(10);
    const int64_t image = int64_t(pages) * 512 - (last_page_bytes ? 512 - last_page_bytes : 0) -
                          int64_t(header_paragraphs) * 16;
    return uint32_t((std::max<int64_t>(image, 0) + 15) / 16) + min_extra + psp_paragraphs;
}

struct Found {
    std::string full_name;
    std::optional<std::string> bytes; // the file's, when it exists
    DosError missing = DosError::none;
};

Found find_program(Machine& machine, const char* name) {
    Found found;
    Resolved where = machine.fs().resolve(name);
    found.full_name = where.error == DosError::none ? where.full_name : std::string(name);
    for (char& c : found.full_name) c = char(upper(uint8_t(c)));
    if (where.error != DosError::none)
        found.missing = DosError::path_not_found;
    else if (!where.entry || where.entry->is_directory())
        found.missing = DosError::file_not_found;
    else
        found.bytes = *where.entry->bytes;
    return found;
}

std::array<uint8_t, 16> block_bytes(const FileControlBlock& fcb) {
    std::array<uint8_t, 16> bytes{};
    std::copy(fcb.bytes, fcb.bytes + 16, bytes.begin());
    return bytes;
}
} // namespace

uint8_t environment_byte(uint16_t offset) {
    // The logic reads the block a byte at a time: it is built again only
    // when the strings or the DOS version are not those it was built from.
    static std::vector<std::string> strings;
    static uint8_t major = 0;
    static std::string block;
    const Machine& machine = Machine::current();
    if (block.empty() || strings != machine.environment() || major != machine.dos_version().major) {
        strings = machine.environment();
        major = machine.dos_version().major;
        block = environment_block(machine, "C:\\VORNI040.EXE");
    }
    return offset < block.size() ? uint8_t(block[offset]) : 0;
}

uint16_t dos_parse_file_name(const char* text, uint8_t flags, FileControlBlock& fcb,
                             bool& drive_invalid) {
    Machine& machine = Machine::current();
    const uint8_t* start = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* p = start;
    // As the FreeDOS kernel does whatever the flags say, blanks are skipped
    // and a separator is not (tests/dos/file_outcomes.txt).
    (void)flags;
    while (*p == ' ' || *p == '\t') ++p;
    // DOS looks for the drive's colon in the second byte whatever the first
    // is, even when the first ends the name.
    const bool has_drive = p[1] == ':';
    const uint8_t letter = has_drive ? upper(p[0]) : 0;
    drive_invalid =
        has_drive && (letter < 'A' || letter > 'Z' || !machine.fs().has_drive(char(letter)));
    plain_service_call(
        ServiceId::parse_file_name, [&] { return quoted(text); },
        [&] { return drive_invalid ? "invalid drive" : "ok"; });
    // A drive that does not exist leaves the block as it was.
    if (drive_invalid) return uint16_t(p - start);
    fcb.bytes[0] = has_drive ? uint8_t(letter - 'A' + 1) : 0;
    if (has_drive) p += 2;
    for (int i = 1; i < 12; ++i) fcb.bytes[i] = ' ';
    // "." and ".." are names of their own.
    if (*p == '.') {
        fcb.bytes[1] = *p++;
        if (*p == '.') fcb.bytes[2] = *p++;
        return uint16_t(p - start);
    }
    p = parse_field(p, fcb.bytes + 1, 8);
    if (*p == '.') p = parse_field(p + 1, fcb.bytes + 9, 3);
    return uint16_t(p - start);
}

CommandTail own_command_tail() {
    CommandTail tail{};
    const std::string& text = Machine::current().command_tail();
    const size_t length = text.size() < 127 ? text.size() : 127;
    tail.bytes[0] = uint8_t(length);
    std::copy(text.begin(), text.begin() + long(length), tail.bytes + 1);
    tail.bytes[1 + length] = 0x0D;
    return tail;
}

DosStatus dos_execute(const char* program, const CommandTail& tail, const FileControlBlock& first,
                      const FileControlBlock& second) {
    ServiceCall call(ServiceId::execute, [&] {
        return "AL=00h " + quoted(program) + " tail '" + tail_text(tail) + "'";
    });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    Machine& machine = call.machine();
    Found found = find_program(machine, program);
    const RegisteredProgram* registered = machine.programs().find(found.full_name, found.bytes);
    if (!registered) {
        if (found.missing != DosError::none) return {call.fail(found.missing)};
        return {call.fail(DosError::bad_format)};
    }

    // DOS copies the environment into a block of the child's and gives the
    // child the largest free block; both go back when it ends.
    MemoryArena& memory = machine.memory();
    const std::string environment = environment_block(machine, found.full_name);
    DosResult<MemoryAnswer> environment_block_taken =
        memory.allocate(paragraphs_for(environment.size()));
    if (!environment_block_taken.ok()) return {call.fail(environment_block_taken.error)};
    const uint16_t largest = memory.largest_free();
    const uint32_t need =
        found.bytes ? start_need_paragraphs(*found.bytes) : interpreter_paragraphs;
    if (largest < need) {
        (void)memory.free(environment_block_taken.value.segment);
        return {call.fail(DosError::not_enough_memory)};
    }
    DosResult<MemoryAnswer> program_block = memory.allocate(largest);

    ProgramStart start;
    start.name = found.full_name;
    start.tail = tail_text(tail);
    start.environment = machine.environment();
    start.first_block = block_bytes(first);
    start.second_block = block_bytes(second);
    start.free_paragraphs = largest;
    start.image = found.bytes.value_or("");
    machine.programs().record_start(start);
    machine.keyboard_controller().program_started(machine);
    machine.set_vector(0x22, FarPointer{exec_return_offset, memory.program_segment()});
    (void)(*registered)(machine, start);

    (void)memory.free(program_block.value.segment);
    (void)memory.free(environment_block_taken.value.segment);
    call.succeed();
    return {};
}

void replace_program(const MainProgram& program) {
    Machine& machine = Machine::current();
    MemoryArena& memory = machine.memory();
    // A damaged chain shows in the question about the largest block.
    if (dos_allocate(0xFFFF).error == DosError::arena_trashed) dos_end_process(7);

    // The new environment goes into the old block when it holds it, as a
    // direct start's would; else into a block of its own above the program.
    Found found = find_program(machine, program.full_name);
    const std::string environment = environment_block(machine, found.full_name);
    const uint32_t environment_paragraphs = paragraphs_for(environment.size());
    const bool in_place =
        environment_paragraphs <= memory.paragraphs_of(memory.environment_segment());
    const uint32_t usable = memory.growable_paragraphs(memory.program_segment());
    const uint32_t environment_cost = in_place ? 0 : environment_paragraphs + 1;
    if (usable < environment_cost || !main_program_fits(program, usable - environment_cost))
        dos_end_process(8);
    const uint32_t block = usable - environment_cost;

    ServiceCall call(ServiceId::execute, "AL=03h " + quoted(program.full_name));
    if (std::optional<DosError> injected = call.injected()) {
        // The loader's own report of a failed load.
        const char* text =
            *injected == DosError::bad_environment
                ? "\r\nrun-time error R6007\r\n- bad environment on exec\r\n"
            : *injected == DosError::invalid_function || *injected == DosError::bad_format
                ? "\r\nrun-time error R6006\r\n- bad format on exec\r\n"
                : "\r\nrun-time error R6005\r\n- not enough memory on exec\r\n";
        if (OpenFile* output = machine.handles().find(standard_output))
            write_bytes(machine, *output, reinterpret_cast<const uint8_t*>(text),
                        uint16_t(std::char_traits<char>::length(text)));
        dos_end_process(255);
    }
    call.succeed();

    ProgramStart start;
    start.name = found.full_name;
    start.tail = machine.command_tail();
    start.environment = machine.environment();
    start.first_block = block_bytes(program.blocks.first);
    start.second_block = block_bytes(program.blocks.second);
    start.entry_ax = program.blocks.entry_ax;
    start.free_paragraphs = uint16_t(block);
    start.memory_image = !program.is_exe;
    start.in_place = true;
    start.image = found.bytes.value_or("");
    machine.programs().record_start(start);
    const RegisteredProgram* registered = machine.programs().find(found.full_name, found.bytes);
    // A program the simulated PC does not know ends at once, as if it had run.
    dos_end_process(registered ? (*registered)(machine, start) : 0);
}

} // namespace vorni
