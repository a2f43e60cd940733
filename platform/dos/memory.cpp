// Memory services of DOS and the layout of the program's block: PSP, code,
// data, stack, then the string space last (see link.ld).
#include "platform/memory.h"

#include "platform/dos/registers.h"

extern "C" uint8_t vorni_string_space_start[];

namespace vorni {

using dos::call_dos;
using dos::registers_with;

namespace {
DosResult<MemoryAnswer> memory_answer(bool carry, const dos::Registers& r) {
    if (carry) return {MemoryAnswer{0, r.bx}, DosError(r.ax)};
    return {MemoryAnswer{r.ax, 0}};
}
} // namespace

DosResult<MemoryAnswer> dos_allocate(uint16_t paragraphs) {
    dos::Registers r = registers_with(0x4800);
    r.bx = paragraphs;
    bool carry = call_dos(r);
    return memory_answer(carry, r);
}

DosStatus dos_free(Segment block) {
    dos::Registers r = registers_with(0x4900);
    r.es = block;
    if (call_dos(r)) return {DosError(r.ax)};
    return {};
}

DosResult<MemoryAnswer> dos_resize(Segment block, uint16_t paragraphs) {
    dos::Registers r = registers_with(0x4A00);
    r.es = block;
    r.bx = paragraphs;
    bool carry = call_dos(r);
    DosResult<MemoryAnswer> answer = memory_answer(carry, r);
    if (!carry) answer.value.segment = block;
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
