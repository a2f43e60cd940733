#pragma once
// Single-precision reals for the fade, computed exactly with integers: the
// DOS build has no FPU to rely on, and the fade's pace hangs on how singles
// round and compare.
//
// Every single the fade meets lies in [2^-7, 2^17) or is zero: the loop's
// whole numbers, the factor 0.6 and the pause 0.01, and every time of day
// but midnight. A single there has 24 significant bits and is a multiple of
// 2^-30, so a 64-bit count of 2^-30 holds it exactly, and so does the exact
// (unrounded) sum of two of them. Rounding to 24 significant bits, nearest
// with ties to even, is what turns such a count into a single again.
#include <compare>
#include <cstdint>

namespace vorni {

class Single {
  public:
    static constexpr int fraction_bits = 30;

    constexpr Single() = default;
    // A whole number below 2^24 (exact).
    static constexpr Single whole(uint32_t number) {
        return Single(uint64_t(number) << fraction_bits);
    }
    // The IEEE bit pattern, for a positive normal single of the range above.
    static constexpr Single from_bits(uint32_t bits) {
        const int exponent = int((bits >> 23) & 0xFF) - 127;
        const uint64_t significand = (bits & 0x7FFFFF) | 0x800000;
        const int shift = exponent - 23 + fraction_bits;
        return Single(shift >= 0 ? significand << shift : significand >> -shift);
    }
    // numerator / divisor rounded to the nearest single; the quotient must be
    // zero or in the range above.
    static Single quotient(uint32_t numerator, uint16_t divisor);

    // The sum and the difference rounded to a single; a - b needs a >= b.
    friend Single operator+(Single a, Single b) { return rounded(a.units_ + b.units_, false); }
    friend Single operator-(Single a, Single b) { return rounded(a.units_ - b.units_, false); }
    friend constexpr bool operator==(Single a, Single b) = default;
    friend constexpr auto operator<=>(Single a, Single b) = default;

    // Whether this is greater than the exact sum of `mark` and `pause`,
    // formed in a wider precision and not rounded back.
    bool exceeds_sum(Single mark, Single pause) const {
        return units_ > mark.units_ + pause.units_;
    }
    // The exact product of two values below 16, truncated toward zero.
    int32_t truncated_product(Single factor) const;
    // Rounded to the nearest whole number, ties to even.
    int32_t rounded_whole() const;
    // The IEEE bit pattern (0 for zero).
    uint32_t bits() const;

  private:
    constexpr explicit Single(uint64_t units) : units_(units) {}
    // A count of 2^-30 rounded to 24 significant bits; `sticky` tells that
    // nonzero bits lie below the count.
    static Single rounded(uint64_t units, bool sticky);
    uint64_t units_ = 0;
};

} // namespace vorni
