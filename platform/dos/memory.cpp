// Memory services of DOS and the layout of the program's block: PSP, code,
// data, stack, then the string space last (see link.ld).
#include "platform/memory.h"

#include "platform/dos/registers.h"

extern "C" uint8_t vorni_string_space_start[];

namespace vorni {

using dos::call_dos;
using dos::own_segment;
using dos::Registers;

namespace {
// INT 21h AH=48h, 49h, 4Ah with BX and the block in ES: AX (the segment) on
// success, BX (the largest block) and the error on failure.
DosResult<MemoryAnswer> memory_call(uint16_t ax, uint16_t bx, Segment block) {
    Registers r{ax, bx};
    if (call_dos(r, own_segment(), block)) return {MemoryAnswer{0, r.bx}, DosError(r.ax)};
    return {MemoryAnswer{r.ax, 0}};
}
} // namespace

DosResult<MemoryAnswer> dos_allocate(uint16_t paragraphs) {
    return memory_call(0x4800, paragraphs, own_segment());
}

DosStatus dos_free(Segment block) {
    return {memory_call(0x4900, 0, block).error};
}

// AX is not the block on success: the answer names it.
DosResult<MemoryAnswer> dos_resize(Segment block, uint16_t paragraphs) {
    DosResult<MemoryAnswer> answer = memory_call(0x4A00, paragraphs, block);
    if (answer.ok()) answer.value.segment = block;
    return answer;
}

Segment program_segment() {
    return dos::own_segment();
}

uint16_t paragraphs_holding_data(uint16_t string_bytes) {
    uint32_t end = dos::offset_of(vorni_string_space_start) + uint32_t(string_bytes);
    return static_cast<uint16_t>((end + 15) / 16);
}

} // namespace vorni
