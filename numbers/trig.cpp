#include "numbers/trig.hpp"

#include <array>

namespace numbers {
namespace {

int clz64(std::uint64_t v) {
  return v == 0 ? 64 : __builtin_clzll(v);
}

bool isZero(const ExtParts& p) {
  return p.significand == 0;
}

// --- 256-bit fixed point for the sine and cosine: value = w / 2^192, w[0] least significant. ---
// Everything is done on 64-bit words: double-width products come from soft::wide::mul (four
// 32-bit products where the target has no wide multiply) and digit quotients from a reciprocal.
struct U256 {
  std::array<std::uint64_t, 4> w{};
};

U256 add(const U256& a, const U256& b) {
  U256 r;
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t s = a.w[i] + b.w[i];
    const std::uint64_t t = s + carry;
    r.w[i] = t;
    carry = static_cast<std::uint64_t>(s < a.w[i]) + static_cast<std::uint64_t>(t < s);
  }
  return r;
}

U256 negate(const U256& a) {
  U256 r;
  std::uint64_t carry = 1;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t t = ~a.w[i] + carry;
    r.w[i] = t;
    carry = static_cast<std::uint64_t>(t < carry);
  }
  return r;
}

// a - b modulo 2^256, the same as a + (-b).
U256 sub(const U256& a, const U256& b) {
  U256 r;
  std::uint64_t borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t d = a.w[i] - b.w[i];
    r.w[i] = d - borrow;
    borrow = static_cast<std::uint64_t>(a.w[i] < b.w[i]) + static_cast<std::uint64_t>(d < borrow);
  }
  return r;
}

bool isZero(const U256& a) {
  return (a.w[0] | a.w[1] | a.w[2] | a.w[3]) == 0;
}
bool isNegative(const U256& a) {
  return (a.w[3] >> 63) != 0;
}

// t + x * y + carry as (high word, low word); at most 2^128 - 1, so it never overflows.
void mulAdd(std::uint64_t x, std::uint64_t y, std::uint64_t& t, std::uint64_t& carry) {
  const soft::wide::U128 p = soft::wide::mul(x, y);
  std::uint64_t lo = p.lo + t;
  std::uint64_t hi = p.hi + static_cast<std::uint64_t>(lo < t);
  lo += carry;
  hi += static_cast<std::uint64_t>(lo < carry);
  t = lo;
  carry = hi;
}

// (a * b) / 2^192, truncated. A zero word of a adds nothing to the schoolbook product (its row's
// final carry, the only word it sets, is zero), so its row is left out; the series' terms
// shrink, so more of their high words are zero as they go.
U256 mulFix(const U256& a, const U256& b) {
  std::array<std::uint64_t, 8> p{};
  for (int i = 0; i < 4; ++i) {
    if (a.w[i] == 0) continue;
    std::uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) mulAdd(a.w[i], b.w[j], p[i + j], carry);
    p[i + 4] = carry;
  }
  return U256{{p[3], p[4], p[5], p[6]}};
}

U256 mulSmall(const U256& a, std::uint64_t k) {
  U256 r;
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint64_t t = 0;
    mulAdd(a.w[i], k, t, carry);
    r.w[i] = t;
  }
  return r;
}

// a / d for 0 < d < 2^32, in 32-bit digits. Each digit's quotient q = floor(n / d), n < 2^32 d,
// comes from the reciprocal m = floor((2^64 - 1) / d): the estimate floor(n m / 2^64) is at
// most q (as m < 2^64 / d), and as m > (2^64 - 1) / d - 1, n m / 2^64 exceeds
// n / d - n (d + 1) / (d 2^64) >= n / d - 1; so the estimate is q or q - 1, and the remainder
// tells which.
U256 divSmall(const U256& a, std::uint32_t d) {
  const std::uint64_t m = ~std::uint64_t{0} / d;
  const auto digit = [d, m](std::uint64_t n, std::uint64_t& rem) {
    std::uint64_t q = soft::wide::mul(n, m).hi;
    std::uint64_t r = n - q * d;
    if (r >= d) {
      ++q;
      r -= d;
    }
    rem = r;
    return q;
  };
  U256 r;
  std::uint64_t rem = 0;
  for (int i = 3; i >= 0; --i) {
    const std::uint64_t qh = digit((rem << 32) | (a.w[i] >> 32), rem);
    const std::uint64_t ql = digit((rem << 32) | (a.w[i] & 0xFFFFFFFFU), rem);
    r.w[i] = (qh << 32) | ql;
  }
  return r;
}

// v << n for 0 <= n < 256.
U256 shiftLeft(std::uint64_t v, int n) {
  U256 r;
  const int limb = n / 64;
  const int bit = n % 64;
  r.w[limb] = v << bit;
  if (bit != 0 && limb + 1 < 4) r.w[limb + 1] = v >> (64 - bit);
  return r;
}

int topBit(const U256& a) {
  for (int i = 3; i >= 0; --i)
    if (a.w[i] != 0) return i * 64 + 63 - clz64(a.w[i]);
  return -1;
}

// Bit i of a.
unsigned bitAt(const U256& a, int i) {
  return static_cast<unsigned>((a.w[i / 64] >> (i % 64)) & 1);
}

// Bits n..n + 63 of a, 0 <= n < 256; bits above the top read as zero.
std::uint64_t bitsFrom(const U256& a, int n) {
  const int limb = n / 64;
  const int bit = n % 64;
  std::uint64_t v = a.w[limb] >> bit;
  if (bit != 0 && limb + 1 < 4) v |= a.w[limb + 1] << (64 - bit);
  return v;
}

// Whether any of bits 0..n - 1 of a is set, 0 <= n < 256.
bool anyBitBelow(const U256& a, int n) {
  const int limb = n / 64;
  const int bit = n % 64;
  for (int i = 0; i < limb; ++i)
    if (a.w[i] != 0) return true;
  return bit != 0 && (a.w[limb] & ((std::uint64_t{1} << bit) - 1)) != 0;
}

// pi/2 and 2/pi, each times 2^192 and rounded.
constexpr U256 kPiOver2{
    {0x52049c1114cf98e8ULL, 0x898cc51701b839a2ULL, 0x921fb54442d18469ULL, 0x1ULL}};
constexpr U256 kTwoOverPi{
    {0xdb6295993c439042ULL, 0xfc2757d1f534ddc0ULL, 0xa2f9836e4e441529ULL, 0x0ULL}};
const U256 kOne = shiftLeft(1, 192);

// A non-negative fixed-point value rounded to a 64-bit significand (nearest, ties to even).
ExtParts fixToParts(bool negative, const U256& f) {
  const int p = topBit(f);
  if (p < 0) return ExtParts{negative, 0, 0};
  // The 64 bits from the top one down; below bit 63 the value has no more bits than that.
  std::uint64_t sig = p >= 63 ? bitsFrom(f, p - 63) : f.w[0] << (63 - p);
  std::int32_t exponent = p - 192;
  const int roundBit = p - 64;
  if (roundBit >= 0 && bitAt(f, roundBit) != 0 && (anyBitBelow(f, roundBit) || (sig & 1) != 0)) {
    ++sig;
    if (sig == 0) {
      sig = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return ExtParts{negative, exponent, sig};
}

// Sine and cosine of r, 0 <= r <= about pi/4, by their Taylor series in fixed point.
void sinCosSeries(const U256& r, U256& s, U256& c) {
  const U256 r2 = mulFix(r, r);
  s = r;
  U256 t = r;
  for (std::uint32_t n = 1; !isZero(t); ++n) {
    t = divSmall(mulFix(t, r2), (2 * n) * (2 * n + 1));
    s = (n % 2 != 0) ? sub(s, t) : add(s, t);
  }
  c = kOne;
  t = kOne;
  for (std::uint32_t n = 1; !isZero(t); ++n) {
    t = divSmall(mulFix(t, r2), (2 * n - 1) * (2 * n));
    c = (n % 2 != 0) ? sub(c, t) : add(c, t);
  }
}

void sinAndCos(ExtParts x, ExtParts& sine, ExtParts& cosine) {
  // Tiny arguments: sin x rounds to x and cos x to 1.
  if (isZero(x) || x.exponent < -64) {
    sine = x;
    cosine = soft::fromInt(1);
    return;
  }
  // Outside the arguments the show uses (|x| below 2^31) there is no meaningful result here.
  if (x.exponent > 30) {
    sine = cosine = ExtParts{};
    return;
  }
  const U256 big = shiftLeft(x.significand, x.exponent + 129);  // |x| * 2^192, exact
  U256 k3 = add(mulFix(big, kTwoOverPi), shiftLeft(1, 191));
  const std::uint64_t k = k3.w[3];  // nearest multiple of pi/2
  U256 r = sub(big, mulSmall(kPiOver2, k));
  const bool rNegative = isNegative(r);
  if (rNegative) r = negate(r);
  U256 s;
  U256 c;
  sinCosSeries(r, s, c);
  // sin(k pi/2 + r) and cos(k pi/2 + r) by quadrant, with sin r carrying the sign of r.
  const unsigned q = static_cast<unsigned>(k & 3);
  {
    const bool useSin = (q % 2 == 0);
    const bool negative = (useSin ? (rNegative != (q == 2)) : (q == 3)) != x.negative;
    sine = fixToParts(negative, useSin ? s : c);
  }
  {
    const bool useSin = (q % 2 == 1);
    const bool negative = useSin ? (rNegative != (q == 1)) : (q == 2);
    cosine = fixToParts(negative, useSin ? s : c);
  }
}

}  // namespace

namespace soft {

ExtParts sin(ExtParts x) {
  ExtParts s, c;
  sinAndCos(x, s, c);
  return s;
}
ExtParts cos(ExtParts x) {
  ExtParts s, c;
  sinAndCos(x, s, c);
  return c;
}
void sinCos(ExtParts x, ExtParts& sine, ExtParts& cosine) {
  sinAndCos(x, sine, cosine);
}

}  // namespace soft

Ext sin(Ext x) {
  return Ext::fromParts(soft::sin(x.parts()));
}
Ext cos(Ext x) {
  return Ext::fromParts(soft::cos(x.parts()));
}
void sinCos(Ext x, Ext& sine, Ext& cosine) {
  ExtParts s, c;
  soft::sinCos(x.parts(), s, c);
  sine = Ext::fromParts(s);
  cosine = Ext::fromParts(c);
}

}  // namespace numbers
