#include "numbers/soft.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace numbers {
namespace {

using u128 = unsigned __int128;

int clz64(std::uint64_t v) {
  return v == 0 ? 64 : __builtin_clzll(v);
}
int clz128(u128 v) {
  const auto hi = static_cast<std::uint64_t>(v >> 64);
  return hi != 0 ? clz64(hi) : 64 + clz64(static_cast<std::uint64_t>(v));
}

bool isZero(const ExtParts& p) {
  return p.significand == 0;
}

// Rounds m * 2^(e - 127) (m != 0) to a 64-bit significand, nearest, ties to even. Bits lost
// before the call must have been folded into bit 0 of m (a sticky bit).
ExtParts roundPack(bool negative, std::int32_t e, u128 m) {
  const int s = clz128(m);
  m <<= s;
  e -= s;
  auto hi = static_cast<std::uint64_t>(m >> 64);
  const auto lo = static_cast<std::uint64_t>(m);
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  if (lo > kHalf || (lo == kHalf && (hi & 1) != 0)) {
    ++hi;
    if (hi == 0) {
      hi = kHalf;
      ++e;
    }
  }
  return ExtParts{negative, e, hi};
}

bool magnitudeLess(const ExtParts& a, const ExtParts& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

}  // namespace

namespace soft {

ExtParts fromInt(std::int32_t v) {
  if (v == 0) return ExtParts{};
  const bool negative = v < 0;
  const std::uint64_t u = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(v))
                                   : static_cast<std::uint64_t>(v);
  const int s = clz64(u);
  return ExtParts{negative, 63 - s, u << s};
}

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
  const int s = clz64(m);
  return ExtParts{negative, 63 - s + scale, m << s};
}

ExtParts add(ExtParts a, ExtParts b) {
  if (isZero(a) && isZero(b)) return ExtParts{a.negative && b.negative, 0, 0};
  if (isZero(a)) return b;
  if (isZero(b)) return a;
  if (magnitudeLess(a, b)) std::swap(a, b);
  const std::int32_t d = a.exponent - b.exponent;
  const u128 big = static_cast<u128>(a.significand) << 62;
  u128 small = static_cast<u128>(b.significand) << 62;
  if (d >= 127) {
    small = 1;
  } else if (d > 0) {
    const u128 lost = small & ((static_cast<u128>(1) << d) - 1);
    small >>= d;
    if (lost != 0) small |= 1;
  }
  if (a.negative == b.negative) return roundPack(a.negative, a.exponent + 2, big + small);
  const u128 diff = big - small;
  if (diff == 0) return ExtParts{};
  return roundPack(a.negative, a.exponent + 2, diff);
}

ExtParts sub(ExtParts a, ExtParts b) {
  b.negative = !b.negative;
  return add(a, b);
}

ExtParts mul(ExtParts a, ExtParts b) {
  const bool negative = a.negative != b.negative;
  if (isZero(a) || isZero(b)) return ExtParts{negative, 0, 0};
  const u128 m = static_cast<u128>(a.significand) * b.significand;
  return roundPack(negative, a.exponent + b.exponent + 1, m);
}

ExtParts div(ExtParts a, ExtParts b) {
  const bool negative = a.negative != b.negative;
  // Division by zero never occurs in the show; it gives zero here rather than an infinity.
  if (isZero(a) || isZero(b)) return ExtParts{negative, 0, 0};
  const bool below = a.significand < b.significand;
  const u128 n = static_cast<u128>(a.significand) << (below ? 64 : 63);
  const auto q = static_cast<std::uint64_t>(n / b.significand);
  const auto r = static_cast<std::uint64_t>(n % b.significand);
  // Encode the remainder as rounding information below the quotient's 64 bits.
  std::uint64_t low = 0;
  if (r != 0) {
    const u128 twice = static_cast<u128>(r) * 2;
    if (twice == b.significand) {
      low = std::uint64_t{1} << 63;
    } else {
      low = twice > b.significand ? (std::uint64_t{1} << 63) + 1 : 1;
    }
  }
  const u128 m = (static_cast<u128>(q) << 64) | low;
  return roundPack(negative, a.exponent - b.exponent - (below ? 1 : 0), m);
}

std::int64_t roundToInteger(ExtParts v) {
  if (isZero(v) || v.exponent < -1) return 0;
  if (v.exponent >= 63) return std::numeric_limits<std::int64_t>::min();
  const int shift = 63 - v.exponent;  // 1..64
  std::uint64_t integer = shift < 64 ? v.significand >> shift : 0;
  const std::uint64_t rem =
      shift < 64 ? v.significand & ((std::uint64_t{1} << shift) - 1) : v.significand;
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rem > half || (rem == half && (integer & 1) != 0)) ++integer;
  const auto magnitude = static_cast<std::int64_t>(integer);
  return v.negative ? -magnitude : magnitude;
}

double toDouble(ExtParts v) {
  if (isZero(v)) return v.negative ? -0.0 : 0.0;
  const double m = std::ldexp(static_cast<double>(v.significand), v.exponent - 63);
  return v.negative ? -m : m;
}

}  // namespace soft

}  // namespace numbers
