// Loading a host directory tree as a drive of the simulated PC, and writing
// the drive back as a mirror of what it holds.
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "platform/sim/machine.h"

namespace vorni::sim {

namespace fs = std::filesystem;

namespace {

std::string host_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot read");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_host_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error(file.string() + ": cannot write");
}

std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The entry's 8.3 name for a host name, which must already be one.
std::string entry_name(const fs::path& host) {
    const std::string name = host.filename().string();
    std::optional<std::string> component = dos_component(name);
    if (!component || *component != upper_case(name) ||
        component->find_first_of("*?") != std::string::npos)
        throw std::runtime_error(host.string() + ": not an 8.3 DOS name");
    return *component;
}

void load(DosEntry& directory, const fs::path& host_dir) {
    for (const fs::directory_entry& item : fs::directory_iterator(host_dir)) {
        auto entry = std::make_unique<DosEntry>();
        entry->name = entry_name(item.path());
        if (item.is_directory()) {
            entry->attributes = attribute_directory;
            load(*entry, item.path());
        } else {
            *entry->bytes = host_bytes(item.path());
            const fs::perms perms = fs::status(item.path()).permissions();
            if ((perms & fs::perms::owner_write) == fs::perms::none)
                entry->attributes |= attribute_read_only;
        }
        directory.entries.push_back(std::move(entry));
    }
    // Directory order on the host is arbitrary; sorted, runs repeat alike.
    std::sort(directory.entries.begin(), directory.entries.end(),
              [](const auto& a, const auto& b) { return a->name < b->name; });
    for (size_t i = 0; i < directory.entries.size(); ++i) directory.entries[i]->slot = uint16_t(i);
}

void mirror(const DosEntry& directory, const fs::path& host_dir) {
    fs::create_directories(host_dir);
    std::set<std::string> kept;
    for (const std::unique_ptr<DosEntry>& entry : directory.entries) {
        kept.insert(entry->name);
        // A host name that differs only in case is the same DOS entry.
        fs::path target = host_dir / entry->name;
        for (const fs::directory_entry& item : fs::directory_iterator(host_dir))
            if (upper_case(item.path().filename().string()) == entry->name) target = item.path();
        if (entry->is_directory()) {
            if (fs::exists(target) && !fs::is_directory(target)) fs::remove(target);
            mirror(*entry, target);
            continue;
        }
        if (fs::is_directory(target)) fs::remove_all(target);
        if (fs::exists(target))
            fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        write_host_bytes(target, *entry->bytes);
        if (entry->attributes & attribute_read_only)
            fs::permissions(
                target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
    }
    std::vector<fs::path> gone;
    for (const fs::directory_entry& item : fs::directory_iterator(host_dir))
        if (!kept.count(upper_case(item.path().filename().string()))) gone.push_back(item.path());
    for (const fs::path& path : gone) fs::remove_all(path);
}

} // namespace

void Machine::mount(char drive, const fs::path& host_dir) {
    if (!fs::is_directory(host_dir))
        throw std::runtime_error(host_dir.string() + ": no such directory");
    fs_.add_drive(drive);
    DosEntry& root = fs_.root(drive);
    root.entries.clear();
    load(root, host_dir);
}

void Machine::unmount_to(char drive, const fs::path& host_dir) const {
    mirror(const_cast<FileSystem&>(fs_).root(drive), host_dir);
}

} // namespace vorni::sim
