/*
 * Unpacks a float's bits into a normalised 64-bit significand, and rounds such a value back to a
 * double.
 */
#include "numbers/soft.hpp"

#include <cmath>
#include <cstring>

namespace numbers {
namespace soft {

ExtParts fromFloat(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, 4);
  const bool negative = (bits >> 31) != 0;
  const int e = static_cast<int>((bits >> 23) & 0xFF);
  std::uint64_t m = bits & 0x7FFFFFU;
  int scale = 0;  // value = m * 2^scale
  if (e == 0) {
    if (m == 0) return ExtParts{negative, 0, 0};
    scale = -149;
  } else {
    m |= 0x800000U;
    scale = e - 150;
  }
  const int s = detail::clz64(m);
  // For 1.0f, m is 2^23, scale -23 and s 40, so the exponent is 0.
  return ExtParts{negative, 63 - s + scale, m << s};
}

double toDouble(ExtParts v) {
  if (v.significand == 0) return v.negative ? -0.0 : 0.0;
  // The cast rounds to 53 bits; ldexp rounds again only for subnormal results.
  const double m = std::ldexp(static_cast<double>(v.significand), v.exponent - 63);
  return v.negative ? -m : m;
}

}  // namespace soft
}  // namespace numbers
