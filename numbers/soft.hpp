// Arithmetic with a 64-bit significand in software: the same bits as an x87 unit in its default
// precision gives (round to nearest, ties to even, after every operation), computed with integer
// operations only, so that every platform gets them. `Ext` (numbers/ext.hpp) is built on these
// where long double is not the x87 format; elsewhere they are still there, so that tests can
// compare them with the native type.
#pragma once

#include <cstdint>

namespace numbers {

// The parts of a finite value with a 64-bit significand: value = (-1)^negative * significand *
// 2^(exponent - 63), significand normalised (top bit set) unless the value is zero.
struct ExtParts {
  bool negative = false;
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;
  friend bool operator==(const ExtParts&, const ExtParts&) = default;
};

namespace soft {
ExtParts fromInt(std::int32_t v);
ExtParts fromFloat(float v);
ExtParts add(ExtParts a, ExtParts b);
ExtParts sub(ExtParts a, ExtParts b);
ExtParts mul(ExtParts a, ExtParts b);
ExtParts div(ExtParts a, ExtParts b);
std::int64_t roundToInteger(ExtParts v);  // nearest, ties to even; |v| < 2^62
double toDouble(ExtParts v);
}  // namespace soft

}  // namespace numbers
