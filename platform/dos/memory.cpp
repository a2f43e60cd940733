// Memory services of DOS and the layout of the program's block: PSP, code,
// data, stack, then the string space last (see link.ld).
#include "platform/memory.h"

#include "platform/dos/memory_call.h"
#include "platform/dos/registers.h"

extern "C" uint8_t vorni_string_space_start[];

namespace vorni {

namespace dos {
// ES alone is set for the call (DS is the program's segment already); CX
// and DX are the service's to change.
DosResult<uint16_t> memory_call(uint8_t service, uint16_t bx, uint16_t block) {
    uint16_t ax = uint16_t(service << 8);
    bool carry;
    asm volatile("movw %w[block], %%es\n\t"
                 "callw vorni_int21"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), [block] "+c"(block)
                 :
                 : "edx", "memory");
    if (carry) return {bx, DosError(ax)};
    return {ax};
}
} // namespace dos

namespace {
MemoryAnswer answer_of(DosResult<uint16_t> result) {
    return result.ok() ? MemoryAnswer{result.value, 0} : MemoryAnswer{0, result.value};
}
} // namespace

DosResult<MemoryAnswer> dos_allocate(uint16_t paragraphs) {
    const DosResult<uint16_t> result = dos::memory_call(dos::allocate, paragraphs, 0);
    return {answer_of(result), result.error};
}

DosStatus dos_free(Segment block) {
    return {dos::memory_call(dos::free, 0, block).error};
}

// AX is not the block on success: the answer names it.
DosResult<MemoryAnswer> dos_resize(Segment block, uint16_t paragraphs) {
    DosResult<uint16_t> result = dos::memory_call(dos::resize, paragraphs, block);
    if (result.ok()) result.value = block;
    return {answer_of(result), result.error};
}

Segment program_segment() {
    return dos::own_segment();
}

uint16_t paragraphs_holding_data(uint16_t string_bytes) {
    uint32_t end = dos::offset_of(vorni_string_space_start) + uint32_t(string_bytes);
    return static_cast<uint16_t>((end + 15) / 16);
}

} // namespace vorni
