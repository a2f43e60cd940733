#pragma once
// The keyboard as the key wait (INT 21h AX=0C07h) sees it: the keys the
// user presses while the program waits, in order. A wait with none queued
// still ends: someone presses a key the test does not care about.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

namespace vorni::sim {

class Keyboard {
  public:
    static constexpr uint8_t unscripted_key = ' ';

    void queue(std::string_view keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
    // Keys already waiting in the buffer, typed before the program asks.
    void type_ahead(std::string_view keys) { typed_ahead_ += keys.size(); }
    size_t typed_ahead() const { return typed_ahead_; }
    // One wait: the next queued key, or an unscripted one.
    uint8_t wait_for_key();
    // Discards the keys typed ahead (AX=0C00h and the start of 0C07h).
    void flush() {
        ++flushes_;
        typed_ahead_ = 0;
    }

    unsigned waits() const { return waits_; }
    unsigned flushes() const { return flushes_; }
    size_t keys_left() const { return keys_.size(); }

  private:
    std::deque<uint8_t> keys_;
    size_t typed_ahead_ = 0;
    unsigned waits_ = 0;
    unsigned flushes_ = 0;
};

} // namespace vorni::sim
