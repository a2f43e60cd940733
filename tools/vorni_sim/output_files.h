#pragma once
// The host files vorni-sim writes besides the drives (--trace, --printout,
// the pictures of --frames), opened before the run so that one it may not
// or cannot write stops it before the run. None may be a file of a drive
// (by any name: a link, a hard link) or a new file in a drive's directory.
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/sim/host_tree/host_fd.h"
#include "platform/sim/host_tree/host_tree.h"

namespace vorni::tool {

// An output that cannot be written; the text names it and says why.
struct OutputRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A directory for outputs, made (with the directories on its way) when
// missing; never inside a drive.
class OutputDirectory {
  public:
    static OutputDirectory open(const std::filesystem::path& path,
                                std::span<const sim::HostTree> drives);
    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    sim::HostFd fd_;
    std::filesystem::path path_;
};

class OutputFile {
  public:
    // `path` as any program opens it (following links: /dev/stderr is
    // taken); a new file needs its directory to exist.
    static OutputFile open(const std::filesystem::path& path,
                           std::span<const sim::HostTree> drives);
    // The entry `name` of `dir`, never through a link.
    static OutputFile open_in(const OutputDirectory& dir, const std::string& name,
                              std::span<const sim::HostTree> drives);

    // Replaces what a plain file held (a pipe or a terminal just gets the
    // bytes); false with errno set when it cannot.
    bool write(std::string_view bytes);
    const std::filesystem::path& path() const { return path_; }

  private:
    sim::HostFd fd_;
    std::filesystem::path path_;
    bool plain_file_ = false;
};

} // namespace vorni::tool
