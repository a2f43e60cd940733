#pragma once
// The pictures of --frames, in the order the screen showed them: the screen
// as it stood before each mode change (kept by the simulated VGA), and the
// screen after every printed line and command, taken at the next DOS call
// after what it shows changed; the screen at the end comes last.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/sim/vga.h"

namespace vorni::tool {

class FrameRecorder {
  public:
    explicit FrameRecorder(const sim::Vga& vga) : vga_(vga) {}
    // Called at each DOS call of the run.
    void at_call();
    // Adds the screen at the end and writes frame-1.png and on into `dir`;
    // says so on standard error for a file it cannot write.
    void write(const std::filesystem::path& dir);

  private:
    std::vector<uint8_t> content() const;

    const sim::Vga& vga_;
    std::vector<sim::Picture> frames_;
    size_t mode_frames_taken_ = 0;
    std::vector<uint8_t> last_content_;
};

} // namespace vorni::tool
