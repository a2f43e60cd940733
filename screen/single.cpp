#include "screen/single.h"

namespace vorni {

namespace {
constexpr int significand_bits = 24;

// By 32-bit halves, which the DOS build does without a library routine.
int top_bit(uint64_t value) {
    const uint32_t high = uint32_t(value >> 32);
    return high != 0 ? 63 - __builtin_clz(high) : 31 - __builtin_clz(uint32_t(value));
}

// Long division by a 16-bit divisor, 16 bits at a time, so that the DOS
// build needs no 64-bit division routine.
uint64_t divide(uint64_t dividend, uint16_t divisor, uint32_t& remainder) {
    uint64_t quotient = 0;
    uint32_t rest = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        rest = (rest << 16) | uint32_t((dividend >> shift) & 0xFFFF);
        quotient = (quotient << 16) | (rest / divisor);
        rest %= divisor;
    }
    remainder = rest;
    return quotient;
}
} // namespace

Single Single::rounded(uint64_t units, bool sticky) {
    if (units == 0) return Single(0);
    const int drop = top_bit(units) - (significand_bits - 1);
    if (drop <= 0) return Single(units);
    const uint64_t kept = units >> drop;
    const uint64_t dropped = units & ((uint64_t(1) << drop) - 1);
    const uint64_t half = uint64_t(1) << (drop - 1);
    const bool up = dropped > half || (dropped == half && (sticky || (kept & 1)));
    return Single((kept + (up ? 1 : 0)) << drop);
}

Single Single::quotient(uint32_t numerator, uint16_t divisor) {
    // Eight guard bits below the 2^-30 count carry the rounding.
    constexpr int guard_bits = 8;
    uint32_t remainder = 0;
    const uint64_t scaled =
        divide(uint64_t(numerator) << (fraction_bits + guard_bits), divisor, remainder);
    Single guarded = rounded(scaled, remainder != 0);
    return Single(guarded.units_ >> guard_bits);
}

int32_t Single::truncated_product(Single factor) const {
    const uint64_t high = units_ >> fraction_bits;
    const uint64_t low = units_ & ((uint64_t(1) << fraction_bits) - 1);
    const uint64_t sum = high * factor.units_ + ((low * factor.units_) >> fraction_bits);
    return int32_t(sum >> fraction_bits);
}

int32_t Single::rounded_whole() const {
    const uint64_t whole_part = units_ >> fraction_bits;
    const uint64_t fraction = units_ & ((uint64_t(1) << fraction_bits) - 1);
    const uint64_t half = uint64_t(1) << (fraction_bits - 1);
    const bool up = fraction > half || (fraction == half && (whole_part & 1));
    return int32_t(whole_part + (up ? 1 : 0));
}

uint32_t Single::bits() const {
    if (units_ == 0) return 0;
    const int top = top_bit(units_);
    const int exponent = top - fraction_bits;
    const int shift = top - (significand_bits - 1);
    const uint64_t significand = shift >= 0 ? units_ >> shift : units_ << -shift;
    return (uint32_t(exponent + 127) << 23) | uint32_t(significand & 0x7FFFFF);
}

} // namespace vorni
