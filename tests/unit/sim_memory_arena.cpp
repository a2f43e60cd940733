// The simulated PC's memory arena answers as DOS's: a refused resize says
// the most the block can have (and grows it that far), a damaged chain gives
// error 7 to every call, and a block that is not there gives error 9 or 7;
// a program file starts only in a block that holds what it asks for.
#include <gtest/gtest.h>

#include <string>

#include "platform/memory.h"
#include "platform/programs.h"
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

// An MZ file of `pages` pages, `last_page_bytes` of them in the last (0: all
// 512), with a header of 2 paragraphs that asks for `min_extra` paragraphs
// beyond the load module.
std::string exe_file(uint16_t last_page_bytes, uint16_t pages, uint16_t min_extra) {
    std::string bytes(pages * 512u - (last_page_bytes ? 512u - last_page_bytes : 0u), '\0');
    const auto put_word = [&bytes](size_t at, uint16_t word) {
        bytes[at] = char(word & 0xFF);
        bytes[at + 1] = char(word >> 8);
    };
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put_word(2, last_page_bytes);
    put_word(4, pages);
    put_word(8, 2);
    put_word(10, min_extra);
    return bytes;
}

// DOS starts a file only when the largest free block holds the process
// header (16 paragraphs) and what the file needs: an EXE's load module, its
// pages less the header and the unused end of the last page, and the
// minimum its header asks for beyond it; a memory image's bytes.
TEST_F(MemoryArena, AProgramStartsOnlyInABlockThatHoldsWhatItsFileAsksFor) {
    ASSERT_TRUE(dos_resize(program, uint16_t(all - 0x300)).ok());
    // What a started program finds free is the largest block, after DOS took
    // the environment's copy.
    uint16_t largest = 0;
    machine.programs().add("C:\\PROBE.COM", [&](sim::Machine&, const sim::ProgramStart& start) {
        largest = start.free_paragraphs;
        return uint8_t(0);
    });
    const CommandTail tail{{0, 0x0D}};
    const FileControlBlock block{};
    ASSERT_TRUE(dos_execute("C:\\PROBE.COM", tail, block, block).ok());
    ASSERT_GT(largest, 0x100);
    const uint16_t room = uint16_t(largest - 16); // beyond the process header
    const struct {
        const char* name;
        std::string file;
        bool starts;
    } cases[] = {
        // One page of 60 bytes: 28 bytes, 2 paragraphs, after the header.
        {"C:\\ONE.EXE", exe_file(60, 1, uint16_t(room - 2)), true},
        {"C:\\ONE.EXE", exe_file(60, 1, uint16_t(room - 1)), false},
        // Three whole pages: 94 paragraphs after the header.
        {"C:\\THREE.EXE", exe_file(0, 3, uint16_t(room - 94)), true},
        {"C:\\THREE.EXE", exe_file(0, 3, uint16_t(room - 93)), false},
        {"C:\\IMAGE.COM", std::string(room * 16u, 'x'), true},
        {"C:\\IMAGE.COM", std::string(room * 16u + 1, 'x'), false},
    };
    for (const auto& c : cases) {
        machine.fs().write_file(c.name, c.file);
        bool ran = false;
        machine.programs().add(c.name, [&](sim::Machine&, const sim::ProgramStart&) {
            ran = true;
            return uint8_t(0);
        });
        const DosStatus started = dos_execute(c.name, tail, block, block);
        EXPECT_EQ(started.error, c.starts ? DosError::none : DosError::not_enough_memory)
            << c.name << " " << c.file.size();
        EXPECT_EQ(ran, c.starts) << c.name << " " << c.file.size();
    }
}

} // namespace
