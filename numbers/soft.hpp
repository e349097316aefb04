// Arithmetic with a 64-bit significand in software: the same bits as an x87 unit in its default
// precision gives (round to nearest, ties to even, after every operation), computed with integer
// operations only, so that every platform gets them. `Ext` (numbers/ext.hpp) is built on these
// where long double is not the x87 format; elsewhere they are still there, so that tests can
// compare them with the native type.
//
// The operations are inline: they are the inner loops of the rotations and projections where
// they stand in for the native type. They work on 64-bit words only. A double-width product is
// formed from four 32-bit products where the target has no 64x64->128 multiply (WebAssembly would
// otherwise call a 128-bit helper for every product), and a quotient comes from two 32-bit digit
// estimates, each corrected at most twice, divided with native 64-bit divisions.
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

// Below: fromInt, add, sub, mul, div and roundToInteger (nearest, ties to even, for |v| < 2^62).
ExtParts fromFloat(float v);
double toDouble(ExtParts v);

// The word-level pieces the operations are made of, exposed so that tests can check them
// against the compiler's 128-bit arithmetic.
namespace wide {

// A 128-bit unsigned value in two words.
struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  friend bool operator==(const U128&, const U128&) = default;
};

// The full product a * b from four 32-bit products.
constexpr U128 mulBy32BitProducts(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFU;
  const std::uint64_t a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFU;
  const std::uint64_t b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0;
  const std::uint64_t p01 = a0 * b1;
  const std::uint64_t p10 = a1 * b0;
  const std::uint64_t p11 = a1 * b1;
  // At most 3 * (2^32 - 1): no overflow.
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFU) + (p10 & 0xFFFFFFFFU);
  return U128{p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
              (middle << 32) | (p00 & 0xFFFFFFFFU)};
}

// The full product a * b, by the target's own double-width multiply where it has one.
inline U128 mul(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__) && (defined(__x86_64__) || defined(__aarch64__))
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return U128{static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  return mulBy32BitProducts(a, b);
#endif
}

// Quotient and remainder of (hi * 2^64 + lo) / d for a normalised divisor (top bit set) and
// hi < d, so that the quotient fits in 64 bits. Long division in base 2^32 (two quotient digits):
// each digit is estimated from the top two digits of the partial remainder and the divisor's top
// digit, which with a normalised divisor is at most two too large, and corrected.
struct QuotientRemainder {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
};
constexpr QuotientRemainder divNormalised(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const std::uint64_t d1 = d >> 32;
  const std::uint64_t d0 = d & 0xFFFFFFFFU;
  const std::uint64_t n1 = lo >> 32;
  const std::uint64_t n0 = lo & 0xFFFFFFFFU;

  std::uint64_t q1 = hi / d1;
  std::uint64_t rest = hi - q1 * d1;
  while (q1 >= kBase || q1 * d0 > ((rest << 32) | n1)) {
    --q1;
    rest += d1;
    if (rest >= kBase) break;
  }
  // The partial remainder (hi, n1) - q1 * d is below d; computed modulo 2^64, it is exact.
  const std::uint64_t partial = (hi << 32) + n1 - q1 * d;

  std::uint64_t q0 = partial / d1;
  rest = partial - q0 * d1;
  while (q0 >= kBase || q0 * d0 > ((rest << 32) | n0)) {
    --q0;
    rest += d1;
    if (rest >= kBase) break;
  }
  return QuotientRemainder{(q1 << 32) | q0, (partial << 32) + n0 - q0 * d};
}

}  // namespace wide

namespace detail {

inline int clz64(std::uint64_t v) {
  return v == 0 ? 64 : __builtin_clzll(v);
}

// Rounds (hi * 2^64 + lo) * 2^(e - 127), not zero, to a 64-bit significand, nearest, ties to
// even. Bits lost before the call must have been folded into a bit of lo below the rounding
// position (a sticky bit).
inline ExtParts roundPack(bool negative, std::int32_t e, std::uint64_t hi, std::uint64_t lo) {
  if (hi == 0) {
    hi = lo;
    lo = 0;
    e -= 64;
  }
  const int s = clz64(hi);
  if (s != 0) {
    hi = (hi << s) | (lo >> (64 - s));
    lo <<= s;
    e -= s;
  }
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

}  // namespace detail

inline ExtParts fromInt(std::int32_t v) {
  if (v == 0) return ExtParts{};
  const bool negative = v < 0;
  const std::uint64_t u = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(v))
                                   : static_cast<std::uint64_t>(v);
  const int s = detail::clz64(u);
  return ExtParts{negative, 63 - s, u << s};
}

inline ExtParts add(ExtParts a, ExtParts b) {
  if (a.significand == 0) {
    if (b.significand == 0) return ExtParts{a.negative && b.negative, 0, 0};
    return b;
  }
  if (b.significand == 0) return a;
  // a becomes the operand of the larger magnitude; the sum takes its sign.
  if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
    const ExtParts t = a;
    a = b;
    b = t;
  }
  // In units of 2^(a.exponent - 127): a is (a.significand, 0), b is its significand shifted right
  // by the difference of the exponents, anything shifted out kept as a sticky bit 0. A sticky bit
  // only arises for a difference above 64, when b is below 2^63 in these units, far under the
  // rounding position.
  const std::uint32_t d =
      static_cast<std::uint32_t>(a.exponent) - static_cast<std::uint32_t>(b.exponent);
  std::uint64_t bHi = 0;
  std::uint64_t bLo = 0;
  if (d == 0) {
    bHi = b.significand;
  } else if (d < 64) {
    bHi = b.significand >> d;
    bLo = b.significand << (64 - d);
  } else if (d < 128) {
    const std::uint32_t k = d - 64;
    bLo = k == 0 ? b.significand : b.significand >> k;
    if (k != 0 && (b.significand & ((std::uint64_t{1} << k) - 1)) != 0) bLo |= 1;
  } else {
    bLo = 1;
  }
  const std::uint64_t aHi = a.significand;
  if (a.negative == b.negative) {
    // (aHi, 0) + (bHi, bLo): a carry out of the high word means a sum of 2^128 or more, kept by
    // shifting one place right. That needs bHi != 0, a difference below 64, so bit 0 of bLo is
    // clear and the shift loses nothing.
    const std::uint64_t hi = aHi + bHi;
    if (hi < aHi) {
      const std::uint64_t lo = (hi << 63) | (bLo >> 1);
      return detail::roundPack(a.negative, a.exponent + 1, (hi >> 1) | (std::uint64_t{1} << 63),
                               lo);
    }
    return detail::roundPack(a.negative, a.exponent, hi, bLo);
  }
  // (aHi, 0) - (bHi, bLo), not negative since |a| >= |b|.
  const std::uint64_t lo = 0 - bLo;
  const std::uint64_t hi = aHi - bHi - (bLo != 0 ? 1 : 0);
  if (hi == 0 && lo == 0) return ExtParts{};
  return detail::roundPack(a.negative, a.exponent, hi, lo);
}

inline ExtParts sub(ExtParts a, ExtParts b) {
  b.negative = !b.negative;
  return add(a, b);
}

inline ExtParts mul(ExtParts a, ExtParts b) {
  const bool negative = a.negative != b.negative;
  if (a.significand == 0 || b.significand == 0) return ExtParts{negative, 0, 0};
  const wide::U128 m = wide::mul(a.significand, b.significand);
  return detail::roundPack(negative, a.exponent + b.exponent + 1, m.hi, m.lo);
}

inline ExtParts div(ExtParts a, ExtParts b) {
  const bool negative = a.negative != b.negative;
  // Division by zero never occurs in the show; it gives zero here rather than an infinity.
  if (a.significand == 0 || b.significand == 0) return ExtParts{negative, 0, 0};
  // The dividend a.significand * 2^64 (or * 2^63 when a's significand is not below b's) gives a
  // quotient with its top bit set: the 64-bit significand, rounded by the remainder.
  const bool below = a.significand < b.significand;
  const std::uint64_t hi = below ? a.significand : a.significand >> 1;
  const std::uint64_t lo = below ? 0 : a.significand << 63;
  const wide::QuotientRemainder qr = wide::divNormalised(hi, lo, b.significand);
  std::uint64_t q = qr.quotient;
  std::int32_t e = a.exponent - b.exponent - (below ? 1 : 0);
  // The remainder against half the divisor: r > d - r is above half, r == d - r exactly half.
  const std::uint64_t other = b.significand - qr.remainder;
  if (qr.remainder > other || (qr.remainder == other && (q & 1) != 0)) {
    ++q;
    if (q == 0) {
      q = std::uint64_t{1} << 63;
      ++e;
    }
  }
  return ExtParts{negative, e, q};
}

inline std::int64_t roundToInteger(ExtParts v) {
  if (v.significand == 0 || v.exponent < -1) return 0;
  if (v.exponent >= 63) return INT64_MIN;
  const int shift = 63 - v.exponent;  // 1..64
  std::uint64_t integer = shift < 64 ? v.significand >> shift : 0;
  const std::uint64_t rem =
      shift < 64 ? v.significand & ((std::uint64_t{1} << shift) - 1) : v.significand;
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (rem > half || (rem == half && (integer & 1) != 0)) ++integer;
  const auto magnitude = static_cast<std::int64_t>(integer);
  return v.negative ? -magnitude : magnitude;
}

}  // namespace soft

}  // namespace numbers
