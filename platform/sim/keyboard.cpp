#include "platform/sim/keyboard.h"

namespace vorni::sim {

bool Keyboard::put(uint16_t word) {
    if (buffer_.size() >= buffer_size) return false;
    buffer_.push_back(word);
    return true;
}

uint8_t Keyboard::wait_for_key() {
    ++waits_;
    if (keys_.empty()) return unscripted_key;
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

} // namespace vorni::sim
