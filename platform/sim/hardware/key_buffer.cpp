/*
 * Words and scripted keys sit in two separate queues: put and take pass words through first in,
 * first out, while wait_for_key draws only on the scripted keys.
 */
#include "platform/sim/hardware/key_buffer.h"

namespace vorni::sim {

bool KeyBuffer::put(uint16_t word) {
    if (buffer_.size() >= buffer_size) return false;
    buffer_.push_back(word);
    return true;
}

std::optional<uint16_t> KeyBuffer::take() {
    if (buffer_.empty()) return std::nullopt;
    const uint16_t word = buffer_.front();
    buffer_.pop_front();
    return word;
}

uint8_t KeyBuffer::wait_for_key() {
    ++waits_;
    if (keys_.empty()) return unscripted_key;
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

} // namespace vorni::sim
