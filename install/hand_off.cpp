#include "install/hand_off.h"

#include "core/bytes.h"
#include "core/failure_stop.h"
#include "install/command_words.h"
#include "params/full_file_name.h"
#include "platform/files.h"
#include "platform/programs.h"
#include "runtime/action_check.h"
#include "runtime/close_down.h"
#include "runtime/handlers.h"
#include "runtime/memory_block.h"

namespace vorni {

namespace {
constexpr uint16_t exe_header_bytes = 28;
constexpr uint16_t longest_program_name = 128;
constexpr uint16_t exe_signature = 'M' | ('Z' << 8);
// DOS loads no more than a segment's worth of a memory image.
constexpr uint32_t memory_image_load_at_most = 0x1000;

// Words of the header, by their byte offset / 2.
enum HeaderWord : uint8_t {
    last_page_bytes = 1,
    pages = 2,
    header_paragraphs = 4,
    min_extra_paragraphs = 5,
};

[[noreturn]] void program_file_refused(DosError error) {
    if (error == DosError::access_denied) failure_stop(Message::path_file_access_error);
    if (error == DosError::too_many_open_files) failure_stop(Message::too_many_files);
    failure_stop(Message::file_not_found);
}

// A file that is no program is closed again before the stop.
[[noreturn]] void refuse_program_mode(FileHandle handle) {
    (void)dos_close(handle);
    failure_stop(Message::bad_file_mode);
}

bool last_part_has_extension(Text name) {
    for (uint16_t i = name.size(); i > 0; --i) {
        if (name[i - 1] == '.') return true;
        if (name[i - 1] == '\\') return false;
    }
    return false;
}

bool ends_with(Text name, Text ending) {
    return text_suffix(name, ending.size()) == ending;
}

// The full name with ".EXE" appended when its last part has no extension.
Text program_name(Text path) {
    Text name = full_file_name(path, false);
    if (last_part_has_extension(name)) return name;
    name = join(name, constant_text(".EXE"));
    if (name.size() > longest_program_name) failure_stop(Message::bad_file_name);
    return name;
}

// Paragraphs an EXE image needs: its load module and the minimum extra
// memory; a header claiming less than nothing needs nothing.
uint32_t exe_need_paragraphs(const uint16_t* w) {
    int32_t need = int32_t(w[pages]) * 32;
    if (w[last_page_bytes] != 0) need -= 32 - (w[last_page_bytes] + 15u) / 16;
    need = need - w[header_paragraphs] + w[min_extra_paragraphs];
    return need < 0 ? 0 : uint32_t(need);
}

// Paragraphs DOS writes when it loads an EXE: its whole pages after the
// header (DOS reads the last page whole), no more than the file holds.
uint32_t exe_load_paragraphs(const uint16_t* w, uint32_t size_paragraphs) {
    const uint32_t whole_pages = uint32_t(w[pages]) * 32;
    const uint32_t load = whole_pages < size_paragraphs ? whole_pages : size_paragraphs;
    return load > w[header_paragraphs] ? load - w[header_paragraphs] : 0;
}

// Opens, tests and measures the main program, then closes it again.
void inspect_program_file(Text name, MainProgram& program) {
    DosResult<FileHandle> opened =
        act([&] { return dos_open(program.full_name, FileAccess::read_only); });
    if (!opened.ok()) program_file_refused(opened.error);
    FileHandle handle = opened.value;

    DosResult<uint16_t> device = act([&] { return dos_device_info(handle); });
    if (!device.ok() || (device.value & device_is_character)) refuse_program_mode(handle);
    if (!ends_with(name, constant_text(".EXE")) && !ends_with(name, constant_text(".COM")) &&
        !ends_with(name, constant_text(".")))
        refuse_program_mode(handle);

    DosResult<uint16_t> got =
        act([&] { return dos_read(handle, program.header_words, exe_header_bytes); });
    if (!got.ok()) program_file_refused(got.error);
    program.is_exe = got.value == exe_header_bytes && program.header_words[0] == exe_signature;

    DosResult<uint32_t> size = act([&] { return dos_seek(handle, SeekOrigin::end, 0); });
    if (!size.ok()) program_file_refused(size.error);
    program.size_paragraphs = (size.value + 15) / 16;
    if (program.is_exe) {
        program.need_paragraphs = exe_need_paragraphs(program.header_words);
        program.load_paragraphs =
            exe_load_paragraphs(program.header_words, program.size_paragraphs);
    } else {
        program.need_paragraphs = program.size_paragraphs + 1;
        program.load_paragraphs = program.size_paragraphs < memory_image_load_at_most
                                      ? program.size_paragraphs
                                      : memory_image_load_at_most;
    }
    act([&] { (void)dos_close(handle); });
}

// The control blocks the main program finds, from its command tail. Out of
// line: the tail's copy then takes a frame of its own, not hand_off's, whose
// record lies nearer its start (one-byte displacements).
[[gnu::noinline]] void prepare_control_blocks(MainProgram& program) {
    CommandTail tail = own_command_tail();
    uint16_t length = tail.bytes[0] < sizeof tail.bytes - 1 ? tail.bytes[0] : sizeof tail.bytes - 1;
    parse_control_blocks(tail.bytes + 1, length, 0, program.blocks);
}
} // namespace

// Out of line: inlined into its caller, its frame (the main program's record,
// the command tail) would lie under every other step of the run as well.
[[gnu::noinline]] void hand_off(Text path) {
    MainProgram program{};
    Text name = program_name(path);
    // The record starts cleared and a full name holds at most 129 characters
    // (full_file_name.h): the NUL behind the name is already there.
    copy_bytes(program.full_name, name.data(), name.size());
    program.name_bytes = uint8_t(name.size() + 1);
    inspect_program_file(name, program);

    give_back_free_memory();
    restore_ctrl_break();
    release_all();
    restore_process_vectors();
    prepare_control_blocks(program);
    replace_program(program);
}

} // namespace vorni
