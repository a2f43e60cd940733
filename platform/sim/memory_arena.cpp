#include "platform/sim/memory_arena.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace vorni::sim {

void MemoryArena::reset(Segment top) {
    trashed_ = false;
    blocks_.clear();
    const Segment environment = first_control_block + 1;
    blocks_.push_back(MemoryBlock{environment, environment_paragraphs, false});
    program_segment_ = program_segment_at_start;
    if (top <= program_segment_) throw std::invalid_argument("memory ends below the program");
    blocks_.push_back(MemoryBlock{program_segment_, uint16_t(top - program_segment_), false});
}

uint16_t MemoryArena::paragraphs_of(Segment block) const {
    for (const MemoryBlock& held : blocks_)
        if (held.segment == block) return held.paragraphs;
    return 0;
}

uint16_t MemoryArena::largest_free() const {
    uint16_t largest = 0;
    for (const MemoryBlock& block : blocks_)
        if (block.free) largest = std::max(largest, block.paragraphs);
    return largest;
}

uint16_t MemoryArena::growable_paragraphs(Segment block) const {
    auto held = std::find_if(blocks_.begin(), blocks_.end(),
                             [&](const MemoryBlock& b) { return b.segment == block; });
    if (held == blocks_.end()) return 0;
    uint32_t available = held->paragraphs;
    for (auto next = held + 1; next != blocks_.end() && next->free; ++next)
        available += 1u + next->paragraphs;
    return uint16_t(std::min<uint32_t>(available, 0xFFFF));
}

void MemoryArena::merge_free_neighbours() {
    for (size_t i = 0; i + 1 < blocks_.size();) {
        if (blocks_[i].free && blocks_[i + 1].free) {
            blocks_[i].paragraphs = uint16_t(blocks_[i].paragraphs + 1 + blocks_[i + 1].paragraphs);
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(i) + 1);
        } else {
            ++i;
        }
    }
}

DosResult<MemoryAnswer> MemoryArena::allocate(uint16_t paragraphs) {
    if (trashed_) return {{}, DosError::arena_trashed};
    for (size_t i = 0; i < blocks_.size(); ++i) {
        MemoryBlock& block = blocks_[i];
        if (!block.free || block.paragraphs < paragraphs) continue;
        const uint16_t rest = uint16_t(block.paragraphs - paragraphs);
        block.free = false;
        block.paragraphs = paragraphs;
        const Segment taken = block.segment;
        // What is left beyond the block becomes a free block after its own
        // control block; a single paragraph left is just that control block.
        if (rest > 0)
            blocks_.insert(blocks_.begin() + std::ptrdiff_t(i) + 1,
                           MemoryBlock{Segment(taken + paragraphs + 1), uint16_t(rest - 1), true});
        return {{taken, 0}, DosError::none};
    }
    return {{0, largest_free()}, DosError::not_enough_memory};
}

DosStatus MemoryArena::free(Segment block) {
    if (trashed_) return {DosError::arena_trashed};
    for (MemoryBlock& held : blocks_) {
        if (held.segment != block || held.free) continue;
        held.free = true;
        merge_free_neighbours();
        return {};
    }
    return {DosError::invalid_block};
}

DosResult<MemoryAnswer> MemoryArena::resize(Segment block, uint16_t paragraphs) {
    if (trashed_) return {{}, DosError::arena_trashed};
    auto held = std::find_if(blocks_.begin(), blocks_.end(),
                             [&](const MemoryBlock& b) { return b.segment == block; });
    // No control block below the segment looks to DOS like a damaged chain.
    if (held == blocks_.end()) return {{}, DosError::arena_trashed};
    if (held->free) return {{}, DosError::invalid_block};
    // The free blocks that follow join this one first, as DOS does.
    const size_t index = size_t(held - blocks_.begin());
    uint32_t available = blocks_[index].paragraphs;
    while (index + 1 < blocks_.size() && blocks_[index + 1].free) {
        available += 1u + blocks_[index + 1].paragraphs;
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(index) + 1);
    }
    // A block cannot pass the top of the one-megabyte space either.
    available = std::min<uint32_t>(available, 0xFFFF);
    const bool enough = paragraphs <= available;
    // Refused, the block is still made as large as it can be.
    const uint16_t size = enough ? paragraphs : uint16_t(available);
    const uint32_t rest = available - size;
    blocks_[index].paragraphs = size;
    if (rest > 0)
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(index) + 1,
                       MemoryBlock{Segment(block + size + 1), uint16_t(rest - 1), true});
    if (!enough) return {{block, uint16_t(available)}, DosError::not_enough_memory};
    return {{block, 0}, DosError::none};
}

} // namespace vorni::sim
