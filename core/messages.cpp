#include "core/messages.h"

namespace vorni {

namespace {
struct Entry {
    Message message;
    const char* text;
};

constexpr Entry table[] = {
    {Message::illegal_function_call, "Illegal function call"},
    {Message::overflow, "Overflow"},
    {Message::out_of_memory, "Out of memory"},
    {Message::division_by_zero, "Division by zero"},
    {Message::out_of_string_space, "Out of string space"},
    {Message::device_timeout, "Device timeout"},
    {Message::device_fault, "Device fault"},
    {Message::out_of_paper, "Out of paper"},
    {Message::file_not_found, "File not found"},
    {Message::bad_file_mode, "Bad file mode"},
    {Message::file_already_open, "File already open"},
    {Message::device_io_error, "Device I/O error"},
    {Message::file_already_exists, "File already exists"},
    {Message::disk_full, "Disk full"},
    {Message::input_past_end_of_file, "Input past end of file"},
    {Message::bad_file_name, "Bad file name"},
    {Message::too_many_files, "Too many files"},
    {Message::device_unavailable, "Device unavailable"},
    {Message::permission_denied, "Permission denied"},
    {Message::disk_not_ready, "Disk not ready"},
    {Message::disk_media_error, "Disk-media error"},
    {Message::rename_across_disks, "Rename across disks"},
    {Message::path_file_access_error, "Path/File access error"},
    {Message::path_not_found, "Path not found"},
    {Message::dos_memory_arena_error, "DOS memory-arena error"},
    {Message::far_heap_corrupt, "Far heap corrupt"},
};
} // namespace

const char* message_text(Message message) {
    for (const Entry& e : table)
        if (e.message == message) return e.text;
    return "Unprintable error";
}

bool is_memory_chain_message(Message message) {
    return message == Message::dos_memory_arena_error || message == Message::far_heap_corrupt;
}

} // namespace vorni
