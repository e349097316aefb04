// The one rounding rule of the show: every conversion of a floating-point value to an integer
// rounds to nearest, ties to even, into a signed 16-bit value. The overload for `Ext` is declared
// with the type (numbers/ext.hpp).
#pragma once

#include <cfloat>
#include <cstdint>

namespace numbers {

static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round to double");

// The rounding of values of 2^51 and more, infinities and NaNs (never met in the show).
std::int16_t nearestOfLarge(double v);

// Values outside -32768..32767 wrap modulo 65536 (the show never produces one).
inline std::int16_t nearest(double v) {
  // Below 2^51 in magnitude, adding and taking away 1.5 * 2^52 rounds to an integer in the
  // current mode, nearest-even: the sum lies in [2^52, 2^53), where the spacing is 1, and the
  // difference is exact.
  constexpr double kShift = 6755399441055744.0;
  constexpr double kLimit = 2251799813685248.0;  // 2^51
  if (!(v < kLimit && v > -kLimit)) return nearestOfLarge(v);
  const double r = (v + kShift) - kShift;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(r)));
}

}  // namespace numbers
