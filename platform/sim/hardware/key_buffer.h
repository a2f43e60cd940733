#pragma once
// The keyboard as DOS's key services see it: the BIOS's keyboard buffer
// (the words of the keys typed ahead, which the keyboard BIOS puts there)
// and the keys the user presses while the program waits, in order. A wait
// with none queued still ends: someone presses a key the test does not care
// about.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace vorni::sim {

class KeyBuffer {
  public:
    static constexpr uint8_t unscripted_key = ' ';
    // A PC BIOS's buffer holds 15 keys.
    static constexpr size_t buffer_size = 15;

    void queue(std::string_view keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
    // Keys already waiting in the buffer, typed before the program asks (the
    // characters as words without scan codes).
    void type_ahead(std::string_view keys) {
        for (char key : keys) (void)put(uint8_t(key));
    }
    // The BIOS puts one key's word into the buffer; false when it is full.
    bool put(uint16_t word);
    size_t typed_ahead() const { return buffer_.size(); }
    const std::deque<uint16_t>& buffer() const { return buffer_; }
    // Takes the oldest key's word out of the buffer, as INT 16h AH=00h does
    // for DOS's console input; nothing when the buffer is empty.
    std::optional<uint16_t> take();
    // The BIOS empties its buffer (as on Ctrl+Break).
    void clear_buffer() { buffer_.clear(); }
    // One wait: the next queued key, or an unscripted one.
    uint8_t wait_for_key();
    // Discards the keys typed ahead (AX=0C00h and the start of 0C07h).
    void flush() {
        ++flushes_;
        buffer_.clear();
    }

    unsigned waits() const { return waits_; }
    unsigned flushes() const { return flushes_; }
    size_t keys_left() const { return keys_.size(); }

  private:
    std::deque<uint8_t> keys_;
    std::deque<uint16_t> buffer_;
    unsigned waits_ = 0;
    unsigned flushes_ = 0;
};

} // namespace vorni::sim
