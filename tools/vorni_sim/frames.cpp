#include "tools/vorni_sim/frames.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/sim/png_writer.h"

namespace vorni::tool {

FrameRecorder::FrameRecorder(sim::Vga& vga) : vga_(vga) {
    vga.watch_palette([this] { before_palette_change(); });
}

// What the screen shows, less its colours: the characters of a text mode,
// the colour numbers of a graphics mode's pixels (a fade changes only the
// palette, and takes no picture).
std::vector<uint8_t> FrameRecorder::content() const {
    std::vector<uint8_t> content{vga_.mode()};
    if (vga_.is_text_mode()) {
        for (int row = 0; row < vga_.rows(); ++row)
            for (int column = 0; column < vga_.columns(); ++column)
                content.push_back(vga_.character_at(row, column));
    } else {
        for (int y = 0; y < sim::Vga::max_height; ++y)
            for (int x = 0; x < sim::Vga::max_width; ++x) content.push_back(vga_.pixel(x, y));
    }
    return content;
}

void FrameRecorder::at_call() {
    const std::vector<sim::Picture>& mode_frames = vga_.frames();
    for (; mode_frames_taken_ < mode_frames.size(); ++mode_frames_taken_)
        frames_.push_back(mode_frames[mode_frames_taken_]);
    std::vector<uint8_t> now = content();
    if (now == last_content_) return;
    // The screen as DOS left it at the start is the first mode frame.
    if (!last_content_.empty()) take_picture();
    last_content_ = std::move(now);
}

// The end message is drawn, then the fade-out darkens it: the picture must
// come before the fade's first step. A screen only cleared by a mode set is
// not worth one.
void FrameRecorder::before_palette_change() {
    if (vga_.drawings() == drawings_pictured_) return;
    at_call();
    drawings_pictured_ = vga_.drawings();
}

void FrameRecorder::take_picture() {
    frames_.push_back(vga_.picture());
    drawings_pictured_ = vga_.drawings();
}

void FrameRecorder::write(const OutputDirectory& dir, std::span<const sim::HostTree> drives,
                          std::FILE* err) {
    at_call();
    frames_.push_back(vga_.picture());
    for (size_t i = 0; i < frames_.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%04zu.png", i + 1);
        try {
            const std::optional<std::string> png = sim::png_bytes(frames_[i]);
            OutputFile file = OutputFile::open_in(dir, name, drives);
            if (!png || !file.write(*png))
                std::fprintf(err, "vorni-sim: cannot write %s\n", file.path().c_str());
        } catch (const OutputRefusal& refusal) {
            std::fprintf(err, "vorni-sim: %s\n", refusal.what());
        }
    }
}

} // namespace vorni::tool
