// Expressions of the rotations, the projection and the blit whose integer results can be had
// without carrying every step with a 64-bit significand, because they are provably the same:
//
// - nearest(a * p - b * q) and nearest(a * p + b * q), each product and the sum rounded to the
//   64-bit significand, for 16-bit integers a, b and fixed p, q (a rotation stage's cosine and
//   sine). The form is first evaluated in double. Against the exact value a p -+ b q, the 64-bit
//   result is off by at most 2.01 * 2^-64 * S and the double one by at most 3.01 * 2^-53 * S,
//   where S = |a| |p| + |b| |q| <= 2^15 * 4 for |p|, |q| <= 2. So the two differ by less than
//   2^-34, and where the double value lies further than 2^-30 from every half-integer, the 64-bit
//   value lies strictly on the same side of the same half-integers and nearest() gives the same
//   integer for both. Otherwise (and for |p| or |q| above 2) the 64-bit operations are carried out
//   as written.
//
// - nearest(x * scale / d) with every operand an integer, |x| <= 2^16: the product n = x * scale
//   is exact with a 64-bit significand, and the quotient's rounding cannot move it across a
//   half-integer. A quotient n/d with |n| <= 2^31 and 0 < |d| <= 2^15 that is not itself a
//   half-integer lies at least 1/(2|d|) >= 2^-16 from every half-integer, while rounding it to
//   64 bits moves it by at most 2^-33 (|n/d| <= 2^31); one that is a half-integer is exact. So the
//   integer quotient rounded half to even is the same. A zero divisor, or a larger x, takes the
//   64-bit path.
//
// - The positions nearest(start + step + ... + step) of an accumulator that starts at an integer
//   and adds a float step with the 64-bit significand. Every partial sum is a whole multiple of
//   the step's last bit, 2^-s; while it stays below 2^62 in those units it has at most 62
//   significant bits, so every addition is exact and the accumulator is the exact sum. Then the
//   sums can be kept as integers in units of 2^-s and rounded half to even by shifting. A step
//   whose units are finer than 2^-40 takes the 64-bit path.
#pragma once

#include <cstdint>
#include <span>

#include "numbers/ext.hpp"

namespace numbers {

// A rotation stage's coefficients (p = cosine, q = sine) for the rounded forms of its coordinates.
class ProductPair {
 public:
  ProductPair(Ext p, Ext q);

  // nearest(Ext::fromInt(a) * p - Ext::fromInt(b) * q)
  std::int16_t nearestDifference(std::int16_t a, std::int16_t b) const {
    const double v = static_cast<double>(a) * pd_ - static_cast<double>(b) * qd_;
    std::int16_t r = 0;
    if (filtered_ && settles(v, r)) return r;
    return roundedDifference(a, b);
  }
  // nearest(Ext::fromInt(a) * p + Ext::fromInt(b) * q)
  std::int16_t nearestSum(std::int16_t a, std::int16_t b) const {
    const double v = static_cast<double>(a) * pd_ + static_cast<double>(b) * qd_;
    std::int16_t r = 0;
    if (filtered_ && settles(v, r)) return r;
    return roundedSum(a, b);
  }

 private:
  // The 64-bit operations as written, out of line so that the filter above stays small enough to
  // be inlined into the loops.
  std::int16_t roundedDifference(std::int16_t a, std::int16_t b) const;
  std::int16_t roundedSum(std::int16_t a, std::int16_t b) const;

  // True, with r = nearest(v), when v lies further than 2^-30 from every half-integer.
  static bool settles(double v, std::int16_t& r) {
    // Adding and taking away 1.5 * 2^52 rounds to an integer (|v| < 2^17 here), and v - whole is
    // exact: both lie within a factor of two of each other, or whole is zero.
    constexpr double kShift = 6755399441055744.0;
    const double whole = (v + kShift) - kShift;
    const double off = v - whole;
    constexpr double kMargin = 0.5 - 1.0 / 1073741824.0;  // 0.5 - 2^-30, exact
    if (!(off < kMargin && off > -kMargin)) return false;
    r = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(whole)));
    return true;
  }

  Ext p_;
  Ext q_;
  double pd_ = 0;
  double qd_ = 0;
  bool filtered_ = false;
};

// nearest(Ext::fromInt(x) * Ext::fromInt(scale) / Ext::fromInt(d))
std::int16_t nearestScaledQuotient(std::int32_t x, std::int16_t scale, std::int16_t d);

// positions[i] = nearest(a) after the (i + 1)-th of `a += Ext::fromFloat(step)`, the accumulator
// a starting at Ext::fromInt(start).
void accumulatedPositions(std::int16_t start, float step, std::span<std::int16_t> positions);

}  // namespace numbers
