/*
 * Does arithmetic on sign, exponent and 64-bit significand with integer operations and puts it
 * behind Ext. Sums, products and quotients are formed in 128 bits, with a sticky bit where needed,
 * and rounded once by roundPack. Sine and cosine go through 256-bit fixed point: the argument is
 * reduced by multiples of pi/2, a series is summed and fixToParts rounds the result. With a native
 * long double, Ext uses this path for sine and cosine only; otherwise all its arithmetic forwards
 * to soft.
 */
#include "show/numbers.hpp"

#include <array>
#include <cmath>
#include <cstring>

namespace show {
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
  // The shift puts the top bit at 127, so hi is normalised and lo is the part below its last
  // place. m = 1 with e = 127 gives s = 127, exponent 0 and hi = 2^63, the value 1.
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

// Needs normalised, non-zero values, since the exponent decides first; a zero has exponent 0 and
// would count as larger than 0.5.
bool magnitudeLess(const ExtParts& a, const ExtParts& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent;
  return a.significand < b.significand;
}

// --- 256-bit fixed point for the sine and cosine: value = w / 2^192, w[0] least significant. ---
struct U256 {
  std::array<std::uint64_t, 4> w{};
};

U256 add(const U256& a, const U256& b) {
  U256 r;
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const u128 s = static_cast<u128>(a.w[i]) + b.w[i] + carry;
    r.w[i] = static_cast<std::uint64_t>(s);
    carry = static_cast<std::uint64_t>(s >> 64);
  }
  return r;
}

// Two's complement modulo 2^256; sub() relies on this wrap, and isNegative() reads the sign it
// leaves in bit 255.
U256 negate(const U256& a) {
  U256 r;
  std::uint64_t carry = 1;
  for (int i = 0; i < 4; ++i) {
    const u128 s = static_cast<u128>(~a.w[i]) + carry;
    r.w[i] = static_cast<std::uint64_t>(s);
    carry = static_cast<std::uint64_t>(s >> 64);
  }
  return r;
}

U256 sub(const U256& a, const U256& b) {
  return add(a, negate(b));
}

bool isZero(const U256& a) {
  return (a.w[0] | a.w[1] | a.w[2] | a.w[3]) == 0;
}
bool isNegative(const U256& a) {
  return (a.w[3] >> 63) != 0;
}

// (a * b) / 2^192, truncated.
U256 mulFix(const U256& a, const U256& b) {
  std::array<std::uint64_t, 8> p{};
  for (int i = 0; i < 4; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) {
      const u128 t = static_cast<u128>(a.w[i]) * b.w[j] + p[i + j] + carry;
      p[i + j] = static_cast<std::uint64_t>(t);
      carry = static_cast<std::uint64_t>(t >> 64);
    }
    p[i + 4] = carry;
  }
  // Skipping three limbs divides by 2^192; p[7] is dropped, so the product's value must stay below
  // 2^64.
  return U256{{p[3], p[4], p[5], p[6]}};
}

U256 mulSmall(const U256& a, std::uint64_t k) {
  U256 r;
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const u128 t = static_cast<u128>(a.w[i]) * k + carry;
    r.w[i] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  return r;
}

// a / d for 0 < d < 2^32, in 32-bit steps so that every division is a native 64-bit one.
U256 divSmall(const U256& a, std::uint32_t d) {
  U256 r;
  std::uint64_t rem = 0;
  for (int i = 3; i >= 0; --i) {
    // rem is below d and so below 2^32, which keeps hi within 64 bits and qh within 32.
    const std::uint64_t hi = (rem << 32) | (a.w[i] >> 32);
    const std::uint64_t qh = hi / d;
    rem = hi % d;
    const std::uint64_t lo = (rem << 32) | (a.w[i] & 0xFFFFFFFFU);
    const std::uint64_t ql = lo / d;
    rem = lo % d;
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
  std::uint64_t sig = 0;
  for (int i = 0; i < 64; ++i) {
    const int src = p - i;
    sig = (sig << 1) | (src >= 0 ? bitAt(f, src) : 0U);
  }
  std::int32_t exponent = p - 192;
  const int roundBit = p - 64;
  if (roundBit >= 0 && bitAt(f, roundBit) != 0) {
    bool sticky = false;
    // A set bit under the round bit means more than half; with none it is a tie, and only an odd
    // sig goes up.
    for (int i = roundBit - 1; i >= 0 && !sticky; --i) sticky = bitAt(f, i) != 0;
    if (sticky || (sig & 1) != 0) {
      ++sig;
      if (sig == 0) {
        sig = std::uint64_t{1} << 63;
        ++exponent;
      }
    }
  }
  return ExtParts{negative, exponent, sig};
}

// Sine and cosine of r, 0 <= r <= about pi/4, by their Taylor series in fixed point.
void sinCosSeries(const U256& r, U256& s, U256& c) {
  const U256 r2 = mulFix(r, r);
  s = r;
  U256 t = r;
  // Each term comes from the last: n = 1 gives r^3 / 6, n = 2 divides by 4 * 5 for r^5 / 120. With
  // r below 1 the terms shrink until truncation makes them zero, which ends the loop.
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
  // The exponent lies in -64..30 here, so the shift is 65..159 and the top bit lands at 222 at
  // most: nothing is lost at either end.
  const U256 big = shiftLeft(x.significand, x.exponent + 129);  // |x| * 2^192, exact
  // Adding 2^191, one half, before taking the integer limb rounds to nearest. For x = 2: 2 *
  // 0.6366 + 0.5 = 1.773, so k = 1 and r = 2 - 1.5708 = 0.4292.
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
    // Sine is odd, so the sign of x flips it. With x = 2, q = 1 picks cos 0.4292 = 0.909.
    const bool negative = (useSin ? (rNegative != (q == 2)) : (q == 3)) != x.negative;
    sine = fixToParts(negative, useSin ? s : c);
  }
  {
    const bool useSin = (q % 2 == 1);
    // Cosine is even, so x.negative plays no part; x = 2 gives -sin 0.4292 = -0.416.
    const bool negative = useSin ? (rNegative != (q == 1)) : (q == 2);
    cosine = fixToParts(negative, useSin ? s : c);
  }
}

#if INTRO_NATIVE_EXTENDED
ExtParts partsOf(long double v) {
  unsigned char bytes[sizeof(long double)] = {};
  // The value takes 10 bytes: the significand with its explicit top bit, then sign and exponent.
  // The rest of a long double is padding.
  std::memcpy(bytes, &v, 10);
  std::uint64_t sig = 0;
  std::memcpy(&sig, bytes, 8);
  const unsigned se = static_cast<unsigned>(bytes[8]) | (static_cast<unsigned>(bytes[9]) << 8);
  if (sig == 0) return ExtParts{(se & 0x8000U) != 0, 0, 0};
  return ExtParts{(se & 0x8000U) != 0, static_cast<std::int32_t>(se & 0x7FFFU) - 16383, sig};
}

long double valueOf(const ExtParts& p) {
  long double v = 0.0L;
  unsigned char bytes[sizeof(long double)] = {};
  unsigned se = p.negative ? 0x8000U : 0U;
  if (p.significand != 0) se |= static_cast<unsigned>(p.exponent + 16383) & 0x7FFFU;
  std::memcpy(bytes, &p.significand, 8);
  bytes[8] = static_cast<unsigned char>(se & 0xFF);
  bytes[9] = static_cast<unsigned char>(se >> 8);
  std::memcpy(&v, bytes, sizeof(long double));
  return v;
}
#endif

// Goes through unsigned types to keep the low 16 bits: 40000 becomes -25536.
std::int16_t wrap16(std::int64_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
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
  // 0.75 has e = 126 and m = 0xC00000, so scale = -24, s = 40 and the exponent is 63 - 40 - 24 =
  // -1.
  const int s = clz64(m);
  return ExtParts{negative, 63 - s + scale, m << s};
}

ExtParts add(ExtParts a, ExtParts b) {
  if (isZero(a) && isZero(b)) return ExtParts{a.negative && b.negative, 0, 0};
  if (isZero(a)) return b;
  if (isZero(b)) return a;
  // With the larger magnitude first, big - small cannot go below zero and the result takes a's
  // sign.
  if (magnitudeLess(a, b)) std::swap(a, b);
  const std::int32_t d = a.exponent - b.exponent;
  // The top bit goes to 125, so the sum fits in 128 bits and 62 zero bits below take what
  // alignment shifts out. The later exponent + 2 makes up for 125 instead of 127.
  const u128 big = static_cast<u128>(a.significand) << 62;
  u128 small = static_cast<u128>(b.significand) << 62;
  if (d >= 127) {
    small = 1;
  } else if (d > 0) {
    // Bits are lost only when d exceeds 62; cancellation then removes one bit at most, so the
    // sticky bit stays below the rounding position.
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
  // Two significands with 63 fractional bits each make 126, one short of roundPack's 127, hence
  // the + 1.
  return roundPack(negative, a.exponent + b.exponent + 1, m);
}

ExtParts div(ExtParts a, ExtParts b) {
  const bool negative = a.negative != b.negative;
  // Division by zero never occurs in the show; it gives zero here rather than an infinity.
  if (isZero(a) || isZero(b)) return ExtParts{negative, 0, 0};
  // The choice of shift keeps q at 2^63 or more and within 64 bits. For 1 / 3 the shift is 64 and
  // q is 0xAAAAAAAAAAAAAAAA with two thirds left over, so it rounds up to end in B, with exponent
  // -2.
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

// Works out both values and drops one, so a caller that needs both should take sinCos().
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

std::int64_t roundToInteger(ExtParts v) {
  if (isZero(v) || v.exponent < -1) return 0;
  // Out of range gives the lowest int64, whose low 16 bits are zero, so the software nearest()
  // then returns 0.
  if (v.exponent >= 63) return std::numeric_limits<std::int64_t>::min();
  // Exponent -1 gives shift 64, undefined for a 64-bit value, so the whole significand is then
  // taken as the remainder.
  const int shift = 63 - v.exponent;  // 1..64
  std::uint64_t integer = shift < 64 ? v.significand >> shift : 0;
  const std::uint64_t rem =
      shift < 64 ? v.significand & ((std::uint64_t{1} << shift) - 1) : v.significand;
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  // 2.5 gives integer 2 with rem equal to half and stays 2; 3.5 goes to 4.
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

std::int16_t nearest(double v) {
  // nearbyint follows the current rounding mode, so ties go to even only while the default mode is
  // in force.
  return wrap16(static_cast<std::int64_t>(std::nearbyint(v)));
}

#if INTRO_NATIVE_EXTENDED

Ext Ext::fromParts(const ExtParts& p) {
  Ext e;
  e.v_ = valueOf(p);
  return e;
}
Ext Ext::pi() {
  Ext e;
  e.v_ = 3.14159265358979323846264338327950288L;
  return e;
}
ExtParts Ext::parts() const {
  return partsOf(v_);
}
double Ext::toDouble() const {
  return static_cast<double>(v_);
}
Ext sin(Ext x) {
  // A library's long double sine may round differently from one platform to the next, so the
  // integer routine serves here too.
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

#else

Ext Ext::fromInt(std::int32_t v) {
  return fromParts(soft::fromInt(v));
}
Ext Ext::fromFloat(float v) {
  return fromParts(soft::fromFloat(v));
}
Ext Ext::fromParts(const ExtParts& p) {
  Ext e;
  e.p_ = p;
  return e;
}
Ext Ext::pi() {
  // Must be the same bits that the native branch's literal rounds to; the exponent is 1 because pi
  // is 2 * 1.5708.
  return fromParts(ExtParts{false, 1, 0xC90FDAA22168C235ULL});
}
ExtParts Ext::parts() const {
  return p_;
}
double Ext::toDouble() const {
  return soft::toDouble(p_);
}
Ext operator+(Ext a, Ext b) {
  return Ext::fromParts(soft::add(a.p_, b.p_));
}
Ext operator-(Ext a, Ext b) {
  return Ext::fromParts(soft::sub(a.p_, b.p_));
}
Ext operator*(Ext a, Ext b) {
  return Ext::fromParts(soft::mul(a.p_, b.p_));
}
Ext operator/(Ext a, Ext b) {
  return Ext::fromParts(soft::div(a.p_, b.p_));
}
Ext sin(Ext x) {
  return Ext::fromParts(soft::sin(x.p_));
}
Ext cos(Ext x) {
  return Ext::fromParts(soft::cos(x.p_));
}
void sinCos(Ext x, Ext& sine, Ext& cosine) {
  ExtParts s, c;
  soft::sinCos(x.p_, s, c);
  sine = Ext::fromParts(s);
  cosine = Ext::fromParts(c);
}
std::int16_t nearest(Ext v) {
  return wrap16(soft::roundToInteger(v.p_));
}

#endif

}  // namespace show
