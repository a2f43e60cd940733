// The memory services of DOS (INT 21h AH=48h, 49h and 4Ah) on the simulated
// PC, and the layout of the program's block.
#include "platform/memory.h"
#include "platform/sim/service_call.h"

namespace vorni {

using namespace sim;

namespace {
// The program's PSP, code, data and stack come before its string space; the
// simulated image is taken to be as large as the DOS build's at most.
constexpr uint32_t bytes_before_string_space = 0x6000;

std::string answer(const DosResult<MemoryAnswer>& result) {
    if (result.ok()) return "segment " + hex_word(result.value.segment);
    return "largest " + hex_word(result.value.largest);
}
} // namespace

DosResult<MemoryAnswer> dos_allocate(uint16_t paragraphs) {
    ServiceCall call(ServiceId::allocate, [&] { return hex_word(paragraphs) + " paragraphs"; });
    if (std::optional<DosError> injected = call.injected()) return {{}, *injected};
    DosResult<MemoryAnswer> result = call.machine().memory().allocate(paragraphs);
    if (result.ok())
        call.succeed([&] { return answer(result); });
    else
        call.fail(result.error);
    return result;
}

DosStatus dos_free(Segment block) {
    ServiceCall call(ServiceId::free, [&] { return "segment " + hex_word(block); });
    if (std::optional<DosError> injected = call.injected()) return {*injected};
    DosStatus status = call.machine().memory().free(block);
    if (status.ok())
        call.succeed();
    else
        call.fail(status.error);
    return status;
}

DosResult<MemoryAnswer> dos_resize(Segment block, uint16_t paragraphs) {
    ServiceCall call(ServiceId::resize, [&] {
        return "segment " + hex_word(block) + " to " + hex_word(paragraphs) + " paragraphs";
    });
    if (std::optional<DosError> injected = call.injected()) return {{}, *injected};
    DosResult<MemoryAnswer> result = call.machine().memory().resize(block, paragraphs);
    if (result.ok())
        call.succeed();
    else
        call.fail(result.error);
    return result;
}

Segment program_segment() {
    return Machine::current().memory().program_segment();
}

uint16_t paragraphs_holding_data(uint16_t string_bytes) {
    return uint16_t((bytes_before_string_space + string_bytes + 15) / 16);
}

} // namespace vorni
