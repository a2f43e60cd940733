#include "core/failure_stop.h"
#include "core/program_state.h"
#include "params/text_file.h"
#include "params/text_file_detail.h"
#include "platform/files.h"
#include "runtime/action_check.h"
#include "runtime/close_down.h"

namespace vorni {

namespace {
VORNI_PROGRAM_STATE TextFile* first_open_file;

bool same_name(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

// Takes the file out of the list, writes out what is pending and closes the
// handle; only then does a failure of either end the run.
void close_now(TextFile& file) {
    detail::unlink_open_file(file);
    file.open = false;
    Message failure = file.mode == TextFileMode::read ? Message::none : detail::write_out(file);
    DosStatus closed = dos_close(file.handle);
    if (failure != Message::none) failure_stop(failure);
    if (!closed.ok()) failure_stop(detail::read_write_failure());
}
} // namespace

namespace detail {
void link_open_file(TextFile& file) {
    register_release(Held::text_files, close_all_text_files);
    file.next_open = first_open_file;
    first_open_file = &file;
}

void unlink_open_file(TextFile& file) {
    for (TextFile** link = &first_open_file; *link != nullptr; link = &(*link)->next_open) {
        if (*link == &file) {
            *link = file.next_open;
            file.next_open = nullptr;
            return;
        }
    }
}
} // namespace detail

bool text_file_is_open(const char* full_name, bool writers_only) {
    for (const TextFile* file = first_open_file; file != nullptr; file = file->next_open) {
        if (writers_only && file->mode == TextFileMode::read) continue;
        if (same_name(file->full_name.bytes, full_name)) return true;
    }
    return false;
}

void close_text_file(TextFile& file, CodePlace where) {
    if (!file.open) return;
    act([&] { close_now(file); }, where);
}

void close_all_text_files() {
    while (first_open_file != nullptr) close_now(*first_open_file);
}

} // namespace vorni
