#pragma once
// The failure messages, by their numbers, and their texts.
#include <cstdint>

namespace vorni {

enum class Message : uint8_t {
    none = 0,
    illegal_function_call = 5,
    overflow = 6,
    out_of_memory = 7,
    division_by_zero = 11,
    out_of_string_space = 14,
    device_timeout = 24,
    device_fault = 25,
    out_of_paper = 27,
    file_not_found = 53,
    bad_file_mode = 54,
    file_already_open = 55,
    device_io_error = 57,
    file_already_exists = 58,
    disk_full = 61,
    input_past_end_of_file = 62,
    bad_file_name = 64,
    too_many_files = 67,
    device_unavailable = 68,
    permission_denied = 70,
    disk_not_ready = 71,
    disk_media_error = 72,
    rename_across_disks = 74,
    path_file_access_error = 75,
    path_not_found = 76,
    // The two memory-chain conditions have no number; they are reported as
    // their text alone.
    dos_memory_arena_error = 250,
    far_heap_corrupt = 251,
};

// The message's text; "Unprintable error" for a number without one.
const char* message_text(Message message);

// True for the memory-chain conditions, reported without location or prompt.
bool is_memory_chain_message(Message message);

} // namespace vorni
