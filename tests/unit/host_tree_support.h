#pragma once
// What the host tree tests share: a scratch directory per test, the state
// of a host directory entry by entry (to show that nothing in it changed),
// and a way to act as an unprivileged user for the permission cases.
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace vorni::test {

namespace fs = std::filesystem;

inline void write_host(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string read_host(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One entry as lstat shows it, its bytes or link target, its times to the
// nanosecond (a directory's change when an entry is made or removed in it).
struct HostState {
    mode_t mode = 0;
    off_t size = 0;
    timespec modified{};
    ino_t inode = 0;
    std::string content;
    bool operator==(const HostState& o) const {
        return mode == o.mode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && inode == o.inode && content == o.content;
    }
};

using HostStates = std::map<std::string, HostState>; // by path below the root, "" the root

inline std::ostream& operator<<(std::ostream& out, const HostState& state) {
    return out << "mode " << std::oct << state.mode << std::dec << " size " << state.size
               << " mtime " << state.modified.tv_sec << "." << state.modified.tv_nsec << " inode "
               << state.inode;
}

// Every entry under `root` (never through a link), and the root.
inline HostStates host_states(const fs::path& root) {
    HostStates states;
    const auto add = [&](const fs::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return;
        HostState state{st.st_mode, st.st_size, st.st_mtim, st.st_ino, {}};
        if (S_ISREG(st.st_mode)) state.content = read_host(path);
        if (S_ISLNK(st.st_mode)) state.content = fs::read_symlink(path).string();
        states[path.lexically_relative(root).string()] = state;
    };
    add(root);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error))
        add(it->path());
    return states;
}

// A directory of its own for each test, removed afterwards, and an alarm
// that ends a test that hangs (a FIFO opened for reading waits forever).
class ScratchDir : public testing::Test {
  protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "vorni-" + std::string(info->test_suite_name()) + "-" + info->name() +
                           "-" + std::to_string(getpid());
        std::replace(name.begin(), name.end(), '/', '-');
        scratch = fs::temp_directory_path() / name;
        remove_scratch();
        fs::create_directories(scratch);
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        remove_scratch();
    }

    fs::path scratch;

    // Lets the user nobody make entries in the scratch directory.
    void open_scratch_to_all() { fs::permissions(scratch, fs::perms::all); }

  private:
    // Read-only directories of the permission cases must be writable again
    // before they can be emptied.
    void remove_scratch() {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(scratch, error);
             it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(scratch, error);
    }
};

// Acts on the file system as the user nobody while it lives, when the
// process is root: file permissions then count as for any user. Does
// nothing for a process that is not root, which they count for already.
class AsUnprivileged {
  public:
    static constexpr uid_t nobody = 65534;
    AsUnprivileged() {
        if (::geteuid() != 0) return;
        ::setfsgid(nobody);
        ::setfsuid(nobody);
        switched_ = ::setfsuid(uid_t(-1)) == nobody;
    }
    ~AsUnprivileged() {
        if (::geteuid() != 0) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    // False when root could not put down its rights for the file system.
    bool works() const { return ::geteuid() != 0 || switched_; }

  private:
    bool switched_ = false;
};

} // namespace vorni::test
