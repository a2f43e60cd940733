#pragma once
// The transcript of DOS service calls: one line per call with its arguments
// and outcome, e.g. "21h/3Dh open 'C:\PATH.DAT' read -> error 2". Beside it,
// the full transcript also holds the BIOS video calls, the DAC port writes
// and the clock readings, in order, for a vendor reading a rehearsal; the
// DOS lines alone stay one per counted service call.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorni::sim {

class Trace {
  public:
    void add(std::string line) {
        if (!recording_) return;
        all_.push_back(line);
        lines_.push_back(std::move(line));
        if (observer_) observer_(lines_.back());
    }
    // A BIOS call, port write or clock reading: in the full transcript only.
    void add_other(std::string line) {
        if (recording_) all_.push_back(std::move(line));
    }
    // On at the start. A fuzzer that reads no transcript switches it off,
    // and the services then spend nothing on their lines.
    void set_recording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }
    // Drops every line so far.
    void clear() {
        lines_.clear();
        all_.clear();
    }
    // Called with each line as it is added, e.g. for a progress line.
    void set_observer(std::function<void(const std::string&)> observer) {
        observer_ = std::move(observer);
    }
    const std::vector<std::string>& lines() const { return lines_; }
    // All DOS lines, each ended by a newline.
    std::string text() const;
    // The full transcript, each line ended by a newline.
    std::string full_text() const;
    // True when some line contains `part`.
    bool contains(std::string_view part) const;

  private:
    std::vector<std::string> lines_;
    std::vector<std::string> all_;
    std::function<void(const std::string&)> observer_;
    bool recording_ = true;
};

} // namespace vorni::sim
