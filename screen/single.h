#pragma once
// The single-precision reals of the fade's clock, computed exactly with
// integers: the DOS build has no FPU to rely on, and the fade's pace hangs on
// how the time of day rounds to a single and compares.
//
// Every such single lies in [2^-7, 2^17) or is zero: each time of day but
// midnight, and the pause 0.01. A single there has 24 significant bits and
// is a multiple of 2^-30, so a 64-bit count of 2^-30 holds it exactly, and
// so does the exact (unrounded) sum of two of them.
#include <compare>
#include <cstdint>

namespace vorni {

class Single {
  public:
    static constexpr int fraction_bits = 30;

    constexpr Single() = default;
    // The IEEE bit pattern, for a positive normal single of the range above.
    static constexpr Single from_bits(uint32_t bits) {
        const int exponent = int((bits >> 23) & 0xFF) - 127;
        const uint64_t significand = (bits & 0x7FFFFF) | 0x800000;
        const int shift = exponent - 23 + fraction_bits;
        return Single(shift >= 0 ? significand << shift : significand >> -shift);
    }
    // count / 100 rounded to the nearest single, ties to even; count is
    // below 2^24.
    static Single hundredths(uint32_t count);

    // Whether this lies more than `pause` past `mark`: greater than their
    // exact sum, formed in a wider precision and not rounded back. A value
    // below `mark` (a clock fallen back past midnight) lies past it too: the
    // unsigned difference then wraps above any pause.
    bool past(Single mark, Single pause) const { return units_ - mark.units_ > pause.units_; }
    friend constexpr bool operator==(Single a, Single b) = default;
    friend constexpr auto operator<=>(Single a, Single b) = default;
    // The value in 2^-30.
    constexpr uint64_t units() const { return units_; }

  private:
    constexpr explicit Single(uint64_t units) : units_(units) {}
    uint64_t units_ = 0;
};

} // namespace vorni
