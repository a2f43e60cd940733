#pragma once
// The program's own DOS memory block: what start-up takes and keeps.
#include <cstdint>

namespace vorni {

// Takes memory for the program's data, at most 64 KB, and gives the rest of
// the block back to DOS.
void take_data_memory();
// Checks that the block holds the program's code, data and stack, then grows
// it to the largest size DOS allows. Too small a block ends the program with
// "Out of memory", a misbehaving DOS with "DOS memory-arena error": the text
// alone and exit code 0.
void grow_program_block();
// Checks that the block holds the string space as well; else "Out of memory"
// as above.
void require_string_space_room();
// Gives back to DOS all of the block that the data does not occupy now (the
// string space in use and everything below it stays), remembering the amount.
// A damaged memory chain ends the run with "DOS memory-arena error", any
// other refusal with "Far heap corrupt".
void give_back_free_memory();
// Takes back what give_back_free_memory gave: the whole amount, or as much as
// DOS offers; "Out of memory" when even that fails, the memory-chain
// failures as above.
void take_back_memory();
// The block's size now.
uint16_t program_block_paragraphs();

} // namespace vorni
