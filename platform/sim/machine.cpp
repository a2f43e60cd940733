#include "platform/sim/machine.h"

#include <algorithm>
#include <stdexcept>

#include "core/program_state.h"
#include "platform/files.h"
#include "platform/sim/host_tree/host_tree.h"

namespace vorni::sim {

namespace {
Machine* alive = nullptr;
} // namespace

Machine::Machine() {
    if (alive) throw std::logic_error("a simulated PC is already alive");
    alive = this;
    for (unsigned number = 0; number < vectors_.size(); ++number)
        vectors_[number] = default_vector(uint8_t(number));
    fs_.add_drive('C');
    // A test may call a layer of the logic without run(): it too starts
    // from the program's fresh state.
    detail::clear_program_state();
}

Machine::~Machine() {
    alive = nullptr;
}

Machine& Machine::current() {
    if (!alive) throw std::logic_error("no simulated PC is alive");
    return *alive;
}

FarPointer Machine::default_vector(uint8_t number) {
    // DOS's own handlers (20h to 2Fh) in its segment, the BIOS's in ROM.
    if (number >= 0x20 && number <= 0x2F) return FarPointer{uint16_t(0x0100 + 8 * number), 0x0070};
    return FarPointer{uint16_t(0xE000 + 4 * number), 0xF000};
}

void Machine::mount(char drive, const std::filesystem::path& host_dir) {
    HostTree::load(host_dir).install(fs_, drive);
}

void Machine::set_current_drive(char drive) {
    fs_.set_current_drive(drive);
}

void Machine::set_current_directory(char drive, std::string_view dos_dir) {
    fs_.set_current_directory(drive, dos_dir);
}

void Machine::set_dos_version(uint8_t major, uint8_t minor) {
    version_ = DosVersion{major, minor};
}

void Machine::set_environment(std::vector<std::string> strings) {
    environment_ = std::move(strings);
}

void Machine::set_environment_string(std::string_view name_value) {
    const size_t equals = name_value.find('=');
    const std::string_view name = name_value.substr(0, equals);
    auto same_name = [&](const std::string& string) {
        return string.size() > name.size() && string[name.size()] == '=' &&
               std::string_view(string).substr(0, name.size()) == name;
    };
    auto found = std::find_if(environment_.begin(), environment_.end(), same_name);
    const bool removal = equals == std::string_view::npos || equals + 1 == name_value.size();
    if (found != environment_.end()) environment_.erase(found);
    if (!removal) environment_.emplace_back(name_value);
}

std::optional<std::string> Machine::environment_value(std::string_view name) const {
    for (const std::string& string : environment_) {
        if (string.size() > name.size() && string[name.size()] == '=' &&
            std::string_view(string).substr(0, name.size()) == name)
            return string.substr(name.size() + 1);
    }
    return std::nullopt;
}

void Machine::redirect_stdout(std::string_view dos_name) {
    const std::string name(dos_name);
    Resolved where = fs_.resolve(name);
    if (where.error != DosError::none || !where.parent || where.has_wildcards)
        throw std::runtime_error("cannot redirect output to " + name);
    if (!where.entry) fs_.write_file(name, "");
    where = fs_.resolve(name);
    where.entry->bytes->clear();
    handles_.replace(standard_output, open_file_for(where, FileAccess::write_only));
}

void Machine::redirect_stdin(std::string_view dos_name) {
    const std::string name(dos_name);
    Resolved where = fs_.resolve(name);
    if (where.error != DosError::none || !where.entry || where.entry->is_directory())
        throw std::runtime_error("cannot take input from " + name);
    handles_.replace(standard_input, open_file_for(where, FileAccess::read_only));
}

void Machine::queue_keys(std::string_view keys) {
    key_buffer_.queue(keys);
}

void Machine::set_memory_top(Segment top) {
    memory_.reset(top);
}

uint16_t Machine::add_search(FindSearch search) {
    searches_.push_back(std::move(search));
    return uint16_t(searches_.size()); // from 1: zeroed find data holds no search
}

const FindSearch* Machine::search(uint16_t number) const {
    if (number == 0 || number > searches_.size()) return nullptr;
    return &searches_[number - 1];
}

void Machine::end_process() {
    for (FileHandle handle = 0; handle < Handles::count; ++handle) handles_.close(handle);
    for (size_t i = 0; i < vectors_at_start_.size(); ++i) vectors_[0x22 + i] = vectors_at_start_[i];
}

void Machine::forget_runs() {
    console_.clear();
    vga_.set_cursor(0, 0, 0); // the next run's text needs no scroll
    trace_.clear();
    keyboard_controller_.forget_check_points();
    faults_.clear();
    handles_ = Handles{};
    searches_.clear();
    programs_.forget_starts();
}

RunResult Machine::run_function(const std::function<void()>& program) {
    return run_process(program);
}

RunResult Machine::run_process(const std::function<void()>& program) {
    detail::clear_program_state();
    critical_errors_failed_ = false;
    for (size_t i = 0; i < vectors_at_start_.size(); ++i) vectors_at_start_[i] = vectors_[0x22 + i];
    RunResult result;
    const auto handles_beyond_standard = [this] {
        size_t open = 0;
        for (FileHandle handle = 5; handle < Handles::count; ++handle)
            open += handles_.find(handle) != nullptr;
        return open;
    };
    try {
        program();
    } catch (const ProcessEnd& end) {
        result.exit_code = end.exit_code;
        result.handles_left_open = handles_beyond_standard();
        end_process();
    } catch (const PowerCut&) {
        result.power_cut = true;
        result.handles_left_open = handles_beyond_standard();
    }
    result.console = console_;
    return result;
}

} // namespace vorni::sim
