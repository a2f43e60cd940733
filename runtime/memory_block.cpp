#include "runtime/memory_block.h"

#include "core/program_state.h"
#include "core/text.h"
#include "platform/memory.h"
#include "runtime/stops.h"

namespace vorni {

namespace {
constexpr uint16_t data_paragraphs_at_most = 0x1000; // 64 KB
VORNI_PROGRAM_STATE uint16_t block_paragraphs;
VORNI_PROGRAM_STATE uint16_t given_back_paragraphs;

// The program's block resized to `paragraphs`; one call for every resize. A
// refusal's value is the most DOS offers: the answer fits a register.
[[gnu::noinline]] DosResult<uint16_t> resize_block(uint16_t paragraphs) {
    const DosResult<MemoryAnswer> resized = dos_resize(program_segment(), paragraphs);
    return {resized.value.largest, resized.error};
}

[[noreturn]] void memory_change_refused(DosError error) {
    failure_stop(error == DosError::arena_trashed ? Message::dos_memory_arena_error
                                                  : Message::far_heap_corrupt);
}
} // namespace

void take_data_memory() {
    DosResult<uint16_t> shrunk = resize_block(data_paragraphs_at_most);
    if (shrunk.ok()) {
        block_paragraphs = data_paragraphs_at_most;
        return;
    }
    // A block smaller than 64 KB keeps all DOS lets it have.
    if (shrunk.error == DosError::not_enough_memory && resize_block(shrunk.value).ok()) {
        block_paragraphs = shrunk.value;
        return;
    }
    end_start_up(Message::dos_memory_arena_error);
}

void grow_program_block() {
    if (block_paragraphs < paragraphs_holding_data(0)) end_start_up(Message::out_of_memory);
    // Asking for everything must be refused with the most DOS can give; that
    // amount must then be granted.
    DosResult<uint16_t> all = resize_block(0xFFFF);
    if (all.ok() || all.error != DosError::not_enough_memory || all.value < block_paragraphs ||
        !resize_block(all.value).ok())
        end_start_up(Message::dos_memory_arena_error);
    block_paragraphs = all.value;
}

void require_string_space_room() {
    if (block_paragraphs < paragraphs_holding_data(string_space_bytes))
        end_start_up(Message::out_of_memory);
}

void give_back_free_memory() {
    uint16_t keep = paragraphs_holding_data(string_space_used());
    if (keep >= block_paragraphs) return;
    DosResult<uint16_t> shrunk = resize_block(keep);
    if (!shrunk.ok()) memory_change_refused(shrunk.error);
    given_back_paragraphs = static_cast<uint16_t>(block_paragraphs - keep);
    block_paragraphs = keep;
}

void take_back_memory() {
    uint16_t wanted = static_cast<uint16_t>(block_paragraphs + given_back_paragraphs);
    given_back_paragraphs = 0;
    DosResult<uint16_t> grown = resize_block(wanted);
    if (grown.ok()) {
        block_paragraphs = wanted;
        return;
    }
    if (grown.error != DosError::not_enough_memory) memory_change_refused(grown.error);
    // DOS offering no more than the data holds leaves the block as it is.
    if (grown.value <= block_paragraphs) return;
    DosResult<uint16_t> offered = resize_block(grown.value);
    if (!offered.ok()) {
        if (offered.error != DosError::not_enough_memory) memory_change_refused(offered.error);
        failure_stop(Message::out_of_memory);
    }
    block_paragraphs = grown.value;
}

uint16_t program_block_paragraphs() {
    return block_paragraphs;
}

} // namespace vorni
