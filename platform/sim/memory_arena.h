#pragma once
// Conventional memory as DOS keeps it: a chain of blocks, each after its
// one-paragraph control block, owned or free. The program starts with the
// environment block and then its own block holding all memory to the top,
// as DOS gives an EXE whose maximum allocation is FFFFh.
#include <cstdint>
#include <vector>

#include "platform/memory.h"

namespace vorni::sim {

struct MemoryBlock {
    Segment segment = 0; // the block's first paragraph (its control block is one below)
    uint16_t paragraphs = 0;
    bool free = true;
};

class MemoryArena {
  public:
    static constexpr Segment first_control_block = 0x0A00;
    static constexpr Segment default_top = 0xA000; // 640 KB
    static constexpr uint16_t environment_paragraphs = 0x0010;
    // The program's block follows its environment's.
    static constexpr Segment program_segment_at_start =
        first_control_block + 1 + environment_paragraphs + 1;

    MemoryArena() { reset(default_top); }
    // Memory ends below `top` (e.g. 0x8000 for 512 KB); the chain starts afresh.
    void reset(Segment top);

    DosResult<MemoryAnswer> allocate(uint16_t paragraphs);
    DosStatus free(Segment block);
    DosResult<MemoryAnswer> resize(Segment block, uint16_t paragraphs);

    // Damages the chain: every later call answers error 7.
    void trash() { trashed_ = true; }

    Segment program_segment() const { return program_segment_; }
    Segment environment_segment() const { return first_control_block + 1; }
    const std::vector<MemoryBlock>& blocks() const { return blocks_; }
    // The size of the block that starts at `block`, or 0 when none does.
    uint16_t paragraphs_of(Segment block) const;
    // The largest free block.
    uint16_t largest_free() const;
    // The size `block` would have grown to the most: itself and the free
    // blocks right behind it with their control blocks, within 64K-1.
    uint16_t growable_paragraphs(Segment block) const;

  private:
    void merge_free_neighbours();

    std::vector<MemoryBlock> blocks_;
    Segment program_segment_ = 0;
    bool trashed_ = false;
};

} // namespace vorni::sim
