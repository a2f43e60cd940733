#pragma once
// DOS error codes, by DOS's own numbers (INT 21h AH=59h), and the small result
// types that every platform call returns: a value or the error DOS gave.
#include <cstdint>

namespace vorni {

enum class DosError : uint16_t {
    none = 0,
    invalid_function = 1,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    invalid_handle = 6,
    arena_trashed = 7,
    not_enough_memory = 8,
    invalid_block = 9,
    bad_environment = 10,
    bad_format = 11,
    invalid_access = 12,
    invalid_data = 13,
    invalid_drive = 15,
    current_directory = 16,
    not_same_device = 17,
    no_more_files = 18,
    write_protect = 19,
    unknown_unit = 20,
    drive_not_ready = 21,
    // MS-DOS's "printer out of paper"; FreeDOS's kernel gives it when a
    // directory cannot grow because no cluster is free.
    disk_full = 28,
    general_failure = 31,
    sharing_violation = 32,
    lock_violation = 33,
    cannot_make = 82,
    fail_on_int24 = 83,
};

struct [[nodiscard]] DosStatus {
    DosError error = DosError::none;
    bool ok() const { return error == DosError::none; }
};

template <class T>
struct [[nodiscard]] DosResult {
    T value{};
    DosError error = DosError::none;
    bool ok() const { return error == DosError::none; }
};

} // namespace vorni
