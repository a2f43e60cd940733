#include "platform/sim/stand_in_programs.h"

#include <cstdlib>

#include "platform/sim/file_io.h"
#include "platform/sim/machine.h"

namespace vorni::sim {

namespace {
std::string hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string hex_word(uint16_t value) {
    const uint8_t big_endian[2] = {uint8_t(value >> 8), uint8_t(value)};
    return hex(big_endian, 2);
}

std::optional<std::string> value_of(const ProgramStart& start, std::string_view name) {
    for (const std::string& string : start.environment)
        if (string.size() > name.size() && string.compare(0, name.size(), name) == 0 &&
            string[name.size()] == '=')
            return string.substr(name.size() + 1);
    return std::nullopt;
}

// The leading decimal digits of `text`, as an 8-bit exit code.
uint8_t decimal_code(std::string_view text) {
    unsigned code = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        code = code * 10 + unsigned(c - '0');
    }
    return uint8_t(code);
}
} // namespace

uint8_t run_main_stand_in(Machine& machine, const ProgramStart& start) {
    std::string log = std::string(stand_in_tag) + std::string(main_stand_in_tag) + "\r\n";
    log += "tail=[" + start.tail + "]\r\n";
    log += "fcb1=" + hex(start.first_block.data(), 16) + "\r\n";
    log += "fcb2=" + hex(start.second_block.data(), 16) + "\r\n";
    log += "ax=" + hex_word(start.entry_ax) + "\r\n";
    for (const std::string& string : start.environment) log += "env=" + string + "\r\n";
    log += "name=" + (machine.dos_version().major >= 3 ? start.name : std::string()) + "\r\n";
    log += "free=" + hex_word(start.free_paragraphs) + "\r\n";
    const uint8_t mode = machine.vga().mode();
    log += "mode=" + hex(&mode, 1) + "\r\n";

    const std::string name = value_of(start, "PROBE_LOG").value_or("\\MAINPROB.TXT");
    machine.fs().write_file(name, machine.fs().read_file(name).value_or("") + log);
    return decimal_code(value_of(start, "PROBE_EXIT").value_or("0"));
}

namespace {
// The exit code after "TAG=" in the program's file.
uint8_t tagged_code(const ProgramStart& start, std::string_view tag) {
    const std::string marker = std::string(stand_in_tag) + std::string(tag) + "=";
    const size_t at = start.image.find(marker);
    return at == std::string::npos
               ? 0
               : decimal_code(std::string_view(start.image).substr(at + marker.size()));
}
} // namespace

uint8_t run_exit_stand_in(Machine&, const ProgramStart& start) {
    return tagged_code(start, exit_stand_in_tag);
}

uint8_t run_blocks_stand_in(Machine& machine, const ProgramStart& start) {
    const std::string line = "ax=" + hex_word(start.entry_ax) +
                             " fcb1=" + hex(start.first_block.data(), 16) +
                             " fcb2=" + hex(start.second_block.data(), 16) + "\r\n";
    if (OpenFile* output = machine.handles().find(standard_output))
        write_bytes(machine, *output, reinterpret_cast<const uint8_t*>(line.data()),
                    uint16_t(line.size()));
    return tagged_code(start, blocks_stand_in_tag);
}

} // namespace vorni::sim
