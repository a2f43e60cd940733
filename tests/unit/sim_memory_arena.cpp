// The simulated PC's memory arena answers as DOS's: a refused resize says
// the most the block can have (and grows it that far), a damaged chain gives
// error 7 to every call, and a block that is not there gives error 9 or 7.
#include <gtest/gtest.h>

#include "platform/memory.h"
#include "platform/sim/machine.h"

namespace {

using namespace vorni;

class MemoryArena : public ::testing::Test {
  protected:
    sim::Machine machine;
    Segment program = program_segment();
    // Everything from the program's block to the top of memory.
    uint16_t all = uint16_t(sim::MemoryArena::default_top - program);
};

TEST_F(MemoryArena, TheProgramStartsWithAllMemory) {
    EXPECT_EQ(machine.memory().paragraphs_of(program), all);
    DosResult<MemoryAnswer> none = dos_allocate(1);
    EXPECT_EQ(none.error, DosError::not_enough_memory);
    EXPECT_EQ(none.value.largest, 0);
}

TEST_F(MemoryArena, ResizeAnswers) {
    struct Step {
        uint16_t ask;
        DosError error;
        uint16_t largest; // with error 8
        uint16_t size_after;
    };
    const Step steps[] = {
        {0x1000, DosError::none, 0, 0x1000},
        // Asking too much: refused with the most there is, and the block has it.
        {0xFFFF, DosError::not_enough_memory, all, all},
        {0x0800, DosError::none, 0, 0x0800},
        {all, DosError::none, 0, all},
    };
    for (const Step& step : steps) {
        DosResult<MemoryAnswer> answer = dos_resize(program, step.ask);
        EXPECT_EQ(answer.error, step.error) << step.ask;
        if (step.error == DosError::not_enough_memory)
            EXPECT_EQ(answer.value.largest, step.largest);
        EXPECT_EQ(machine.memory().paragraphs_of(program), step.size_after) << step.ask;
    }
}

TEST_F(MemoryArena, AllocatedBlocksLimitTheGrowth) {
    ASSERT_TRUE(dos_resize(program, 0x1000).ok());
    DosResult<MemoryAnswer> block = dos_allocate(0x0100);
    ASSERT_TRUE(block.ok());
    // The new block lies right behind the program's, after its control block.
    EXPECT_EQ(block.value.segment, program + 0x1000 + 1);
    DosResult<MemoryAnswer> grow = dos_resize(program, 0x2000);
    EXPECT_EQ(grow.error, DosError::not_enough_memory);
    EXPECT_EQ(grow.value.largest, 0x1000);
    EXPECT_EQ(dos_allocate(0xFFFF).value.largest, all - 0x1000 - 0x0100 - 2);
    ASSERT_TRUE(dos_free(block.value.segment).ok());
    EXPECT_EQ(dos_free(block.value.segment).error, DosError::invalid_block);
    EXPECT_TRUE(dos_resize(program, all).ok());
}

TEST_F(MemoryArena, ErrorsForBadBlocksAndADamagedChain) {
    // Resizing where no control block lies looks to DOS like a damaged
    // chain; freeing there is refused as an invalid block.
    EXPECT_EQ(dos_resize(program + 1, 0x10).error, DosError::arena_trashed);
    EXPECT_EQ(dos_free(0x1234).error, DosError::invalid_block);
    ASSERT_TRUE(dos_resize(program, 0x1000).ok());
    DosResult<MemoryAnswer> block = dos_allocate(0x10);
    ASSERT_TRUE(block.ok() && dos_free(block.value.segment).ok());
    EXPECT_EQ(dos_resize(block.value.segment, 0x10).error, DosError::invalid_block);
    machine.memory().trash();
    EXPECT_EQ(dos_resize(program, 0x10).error, DosError::arena_trashed);
    EXPECT_EQ(dos_allocate(0x10).error, DosError::arena_trashed);
    EXPECT_EQ(dos_free(program).error, DosError::arena_trashed);
}

TEST_F(MemoryArena, ASmallerMachineHasLessToGive) {
    machine.set_memory_top(0x8000); // 512 KB
    program = program_segment();
    DosResult<MemoryAnswer> answer = dos_resize(program, 0xFFFF);
    EXPECT_EQ(answer.value.largest, 0x8000 - program);
}

} // namespace
