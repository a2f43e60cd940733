#include "upgrade/memory_block.h"

#include "core/program_state.h"
#include "core/text.h"
#include "platform/memory.h"
#include "upgrade/failure_stop.h"

namespace vorni {

namespace {
constexpr uint16_t data_paragraphs_at_most = 0x1000; // 64 KB
VORNI_PROGRAM_STATE uint16_t block_paragraphs;
} // namespace

void take_data_memory() {
    DosResult<MemoryAnswer> shrunk = dos_resize(program_segment(), data_paragraphs_at_most);
    if (shrunk.ok()) {
        block_paragraphs = data_paragraphs_at_most;
        return;
    }
    // A block smaller than 64 KB keeps all DOS lets it have.
    if (shrunk.error == DosError::not_enough_memory &&
        dos_resize(program_segment(), shrunk.value.largest).ok()) {
        block_paragraphs = shrunk.value.largest;
        return;
    }
    end_start_up(Message::dos_memory_arena_error);
}

void grow_program_block() {
    if (block_paragraphs < paragraphs_holding_data(0)) end_start_up(Message::out_of_memory);
    // Asking for everything must be refused with the most DOS can give; that
    // amount must then be granted.
    DosResult<MemoryAnswer> all = dos_resize(program_segment(), 0xFFFF);
    if (all.ok() || all.error != DosError::not_enough_memory ||
        all.value.largest < block_paragraphs ||
        !dos_resize(program_segment(), all.value.largest).ok())
        end_start_up(Message::dos_memory_arena_error);
    block_paragraphs = all.value.largest;
}

void take_text_memory() {
    if (block_paragraphs < paragraphs_holding_data(string_space_bytes))
        end_start_up(Message::out_of_memory);
}

uint16_t program_block_paragraphs() { return block_paragraphs; }

} // namespace vorni
