#pragma once
// The pictures of --frames, in the order the screen showed them: the screen
// as it stood before each mode change (kept by the simulated VGA), the
// screen after every printed line and command, taken at the next DOS call
// after what it shows changed, and the screen as drawn before a fade starts
// (a fade changes only the palette and makes no DOS call until it ends); the
// screen at the end comes last.
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/sim/hardware/vga.h"
#include "platform/sim/host_tree/host_tree.h"
#include "tools/vorni_sim/output_files.h"

namespace vorni::tool {

class FrameRecorder {
  public:
    // Watches the palette of `vga`, which must outlive the recorder.
    explicit FrameRecorder(sim::Vga& vga);
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;
    // Called at each DOS call of the run.
    void at_call();
    // Adds the screen at the end and writes frame-0001.png and on (numbered
    // so that they sort) into `dir`; says so on `err` for a file it cannot
    // write (or may not: a drive's).
    void write(const OutputDirectory& dir, std::span<const sim::HostTree> drives, std::FILE* err);

  private:
    std::vector<uint8_t> content() const;
    void before_palette_change();
    void take_picture();

    sim::Vga& vga_;
    std::vector<sim::Picture> frames_;
    size_t mode_frames_taken_ = 0;
    std::vector<uint8_t> last_content_;
    uint64_t drawings_pictured_ = 0;
};

} // namespace vorni::tool
