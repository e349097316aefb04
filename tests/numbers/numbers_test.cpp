// The rounding rule and the 64-bit-significand arithmetic: the software operations against exact
// expectations, and (where long double is the x87 format) against the native unit over every
// operation the show performs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "numbers/ext.hpp"
#include "numbers/rounded_forms.hpp"
#include "numbers/soft.hpp"
#include "numbers/trig.hpp"

namespace numbers {
// Failures name the parts: sign, exponent, significand in hex.
void PrintTo(const ExtParts& p, std::ostream* os) {
  *os << (p.negative ? "-" : "+") << "0x" << std::hex << p.significand << std::dec << "p"
      << p.exponent;
}
}  // namespace numbers

namespace {

using numbers::Ext;
using numbers::ExtParts;
namespace soft = numbers::soft;

// The exact value of a double as extended parts.
ExtParts partsOfDouble(double d) {
  if (d == 0) return ExtParts{};
  int e = 0;
  const double m = std::frexp(std::fabs(d), &e);  // d = m * 2^e, 0.5 <= m < 1
  const auto sig = static_cast<std::uint64_t>(std::ldexp(m, 64));
  return ExtParts{d < 0, e - 1, sig};
}

TEST(Nearest, RoundsHalvesToEvenIntoSigned16Bits) {
  const struct {
    double v;
    std::int16_t want;
  } cases[] = {{0.5, 0},      {1.5, 2},       {2.5, 2},         {-0.5, 0},       {-1.5, -2},
               {-2.5, -2},    {9.4999, 9},    {9.5, 10},        {10.5, 10},      {0.49999999, 0},
               {-39.39, -39}, {32767, 32767}, {-32768, -32768}, {32768, -32768}, {65536 + 5, 5},
               {0.75, 1},     {-0.75, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(numbers::nearest(c.v), c.want) << c.v;
    EXPECT_EQ(numbers::nearest(Ext::fromParts(partsOfDouble(c.v))), c.want) << c.v;
  }
}

// The rounding of doubles against the C library's nearbyint (nearest, ties to even, wrapped to
// 16 bits): every half from -70000.5 to 70000.5 and its neighbours, values of every magnitude up
// to 2^62 on both sides of the limit below which an addition does the rounding.
TEST(Nearest, RoundsDoublesAsNearbyintDoes) {
  const auto want = [](double v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<std::uint64_t>(static_cast<std::int64_t>(std::nearbyint(v)))));
  };
  for (int k = -70001; k <= 70000; ++k) {
    const double half = k + 0.5;
    for (const double v : {half, std::nextafter(half, -1e300), std::nextafter(half, 1e300),
                           static_cast<double>(k)}) {
      ASSERT_EQ(numbers::nearest(v), want(v)) << v;
    }
  }
  std::mt19937_64 rng(20240612);
  for (int i = 0; i < 1000000; ++i) {
    const int exponent = static_cast<int>(rng() % 64) - 2;  // 2^-2 .. 2^61
    double v = std::ldexp(static_cast<double>(rng() >> 11) / 9007199254740992.0, exponent);
    if (rng() % 4 == 0) v = std::ldexp(std::floor(std::ldexp(v, 1 - exponent + 52)), exponent - 53);
    if (rng() % 2 != 0) v = -v;
    ASSERT_EQ(numbers::nearest(v), want(v)) << v;
  }
  for (const double limit : {2251799813685248.0, -2251799813685248.0}) {
    for (double v = std::nextafter(limit, 0.0), n = 0; n < 8; v = std::nextafter(v, 0.0), ++n)
      ASSERT_EQ(numbers::nearest(v), want(v)) << v;
    for (double v = limit, n = 0; n < 8; v = std::nextafter(v, limit * 2), ++n)
      ASSERT_EQ(numbers::nearest(v), want(v)) << v;
  }
}

TEST(SoftExtended, ExactConversions) {
  EXPECT_EQ(soft::fromInt(1), (ExtParts{false, 0, 1ULL << 63}));
  EXPECT_EQ(soft::fromInt(-3), (ExtParts{true, 1, 3ULL << 62}));
  EXPECT_EQ(soft::fromInt(0).significand, 0U);
  // 0.95f is 0x3F733333: significand 0xF33333 with exponent -1.
  EXPECT_EQ(soft::fromFloat(0.95f), (ExtParts{false, -1, 0xF33333ULL << 40}));
  EXPECT_EQ(soft::fromFloat(1.28125f), (ExtParts{false, 0, 0xA4ULL << 56}));
  EXPECT_DOUBLE_EQ(soft::toDouble(soft::fromFloat(0.01f)), static_cast<double>(0.01f));
}

TEST(SoftExtended, RoundsEachOperationToNearestEven) {
  const ExtParts one = soft::fromInt(1);
  const ExtParts three = soft::fromInt(3);
  // 1/3 = 0.0101..., significand 0xAAAA...AAAB after rounding up.
  EXPECT_EQ(soft::div(one, three), (ExtParts{false, -2, 0xAAAAAAAAAAAAAAABULL}));
  // 2/3: significand 0xAAAA...AAAB (the 65th bit is 1, the rest non-zero).
  EXPECT_EQ(soft::div(soft::fromInt(2), three), (ExtParts{false, -1, 0xAAAAAAAAAAAAAAABULL}));
  // 1 + 2^-64 is a tie between 1 and 1 + 2^-63: it goes to the even significand, 1.
  const ExtParts tiny{false, -64, 1ULL << 63};
  EXPECT_EQ(soft::add(one, tiny), one);
  // 1 + 3 * 2^-64 is a tie between 1 + 2^-63 and 1 + 2^-62: it goes to 1 + 2^-62.
  const ExtParts threeTiny{false, -63, 3ULL << 62};
  EXPECT_EQ(soft::add(one, threeTiny), (ExtParts{false, 0, (1ULL << 63) + 2}));
  // Cancellation is exact.
  EXPECT_EQ(soft::sub(soft::fromInt(5), soft::fromInt(5)).significand, 0U);
  EXPECT_EQ(soft::sub(soft::fromInt(5), soft::fromInt(7)), soft::fromInt(-2));
  EXPECT_EQ(soft::mul(soft::fromInt(-6), soft::fromInt(7)), soft::fromInt(-42));
  EXPECT_EQ(soft::roundToInteger(soft::div(soft::fromInt(5), soft::fromInt(2))), 2);
  EXPECT_EQ(soft::roundToInteger(soft::div(soft::fromInt(7), soft::fromInt(2))), 4);
  EXPECT_EQ(soft::roundToInteger(soft::div(soft::fromInt(-7), soft::fromInt(2))), -4);
}

TEST(SoftExtended, SineAndCosineOfKnownAngles) {
  const ExtParts pi = Ext::pi().parts();
  EXPECT_EQ(pi, (ExtParts{false, 1, 0xC90FDAA22168C235ULL}));
  auto deg = [&](int a) {  // pi * a / 180, the product first
    return soft::div(soft::mul(pi, soft::fromInt(a)), soft::fromInt(180));
  };
  const struct {
    int angle;
    double sine, cosine;
  } cases[] = {{0, 0, 1},
               {10, 0.17364817766693033, 0.98480775301220802},
               {30, 0.5, 0.86602540378443860},
               {90, 1, 0},
               {150, 0.5, -0.86602540378443860},
               {180, 0, -1},
               {270, -1, 0},
               {-30, -0.5, 0.86602540378443860},
               {808, 0.99939082701909576, 0.034899496702500969},    // 88 degrees
               {5170, 0.76604444311897801, -0.64278760968653936}};  // 130 degrees
  for (const auto& c : cases) {
    EXPECT_NEAR(soft::toDouble(soft::sin(deg(c.angle))), c.sine, 1e-15) << c.angle;
    EXPECT_NEAR(soft::toDouble(soft::cos(deg(c.angle))), c.cosine, 1e-15) << c.angle;
  }
  // sin 0 is exactly 0, cos 0 exactly 1.
  EXPECT_EQ(soft::sin(soft::fromInt(0)).significand, 0U);
  EXPECT_EQ(soft::cos(soft::fromInt(0)), soft::fromInt(1));
}

// The sines and cosines of every argument the show forms (both ways of forming the radians, for
// every angle in +-5200 over the divisor 180), and of a spread of arguments up to 2^30, stay the
// same to the bit: their FNV-1a digest. A change here changes some picture sooner or later.
TEST(SoftExtended, SineAndCosineKeepTheirBits) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto mix = [&h](const ExtParts& p) {
    const std::uint64_t words[] = {
        p.negative ? 1ULL : 0ULL, static_cast<std::uint64_t>(static_cast<std::int64_t>(p.exponent)),
        p.significand};
    for (const std::uint64_t w : words) {
      for (int i = 0; i < 8; ++i) {
        h ^= (w >> (8 * i)) & 0xFF;
        h *= 0x100000001b3ULL;
      }
    }
  };
  const ExtParts pi = Ext::pi().parts();
  const ExtParts d180 = soft::fromInt(180);
  const auto both = [&mix](const ExtParts& x) {
    ExtParts s, c;
    soft::sinCos(x, s, c);
    mix(s);
    mix(c);
    ASSERT_EQ(soft::sin(x), s);
    ASSERT_EQ(soft::cos(x), c);
  };
  for (int angle = -5200; angle <= 5200; ++angle) {
    both(soft::div(soft::mul(pi, soft::fromInt(angle)), d180));
    both(soft::mul(soft::div(pi, d180), soft::fromInt(angle)));
  }
  std::mt19937_64 rng(20240608);
  for (int i = 0; i < 20000; ++i) {
    both(ExtParts{rng() % 2 != 0, static_cast<std::int32_t>(rng() % 100) - 69,
                  rng() | (1ULL << 63)});
  }
  EXPECT_EQ(h, 0xb9aca14925cf8fcfULL) << std::hex << h;
}

#if defined(__SIZEOF_INT128__)

using u128 = unsigned __int128;

// Words that exercise every partial product's carries: random, the extremes, and each half all
// zeros or all ones.
std::uint64_t hardWord(std::mt19937_64& rng) {
  switch (rng() % 5) {
    case 0:
      return rng() & 0xFFFFFFFF00000000ULL;
    case 1:
      return rng() | 0xFFFFFFFFULL;
    case 2:
      return rng() >> (rng() % 64);
    case 3: {
      const std::uint64_t pick[] = {0, 1, 0xFFFFFFFFULL, 1ULL << 32, 1ULL << 63, ~0ULL, ~0ULL - 1};
      return pick[rng() % 7];
    }
    default:
      return rng();
  }
}

TEST(WideWords, ProductOfFour32BitProductsIsTheFullProduct) {
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 400000; ++i) {
    const std::uint64_t a = hardWord(rng);
    const std::uint64_t b = hardWord(rng);
    const u128 want = static_cast<u128>(a) * b;
    const soft::wide::U128 got = soft::wide::mulBy32BitProducts(a, b);
    ASSERT_EQ(got, (soft::wide::U128{static_cast<std::uint64_t>(want >> 64),
                                     static_cast<std::uint64_t>(want)}))
        << std::hex << a << " * " << b;
    ASSERT_EQ(soft::wide::mul(a, b), got);
  }
  // The largest product: (2^64 - 1)^2 = 2^128 - 2^65 + 1.
  EXPECT_EQ(soft::wide::mulBy32BitProducts(~0ULL, ~0ULL), (soft::wide::U128{~0ULL - 1, 1}));
}

TEST(WideWords, QuotientAndRemainderOfA128BitDividend) {
  std::mt19937_64 rng(20240602);
  const auto check = [](std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
    const u128 n = (static_cast<u128>(hi) << 64) | lo;
    const soft::wide::QuotientRemainder got = soft::wide::divNormalised(hi, lo, d);
    ASSERT_EQ(got.quotient, static_cast<std::uint64_t>(n / d))
        << std::hex << hi << ":" << lo << " / " << d;
    ASSERT_EQ(got.remainder, static_cast<std::uint64_t>(n % d))
        << std::hex << hi << ":" << lo << " / " << d;
  };
  for (int i = 0; i < 400000; ++i) {
    std::uint64_t d = hardWord(rng) | (1ULL << 63);
    // Divisors whose low digit is large make the digit estimates too large most often.
    if (rng() % 4 == 0) d |= 0xFFFFFF00ULL;
    std::uint64_t hi = hardWord(rng) % d;
    if (rng() % 8 == 0) hi = d - 1 - rng() % 3 % d;
    const std::uint64_t lo = hardWord(rng);
    check(hi, lo, d);
  }
  // The extremes: the largest quotient, the smallest divisor, divisors with one digit at a limit.
  for (const std::uint64_t d :
       {std::uint64_t{1} << 63, ~std::uint64_t{0}, std::uint64_t{0x80000000FFFFFFFFULL},
        std::uint64_t{0xFFFFFFFF00000000ULL}, std::uint64_t{0x8000000100000000ULL},
        std::uint64_t{0xFFFFFFFF80000000ULL}}) {
    for (const std::uint64_t hi : {std::uint64_t{0}, std::uint64_t{1}, d >> 1, d - 2, d - 1}) {
      for (const std::uint64_t lo :
           {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0xFFFFFFFFULL},
            std::uint64_t{1} << 63, ~std::uint64_t{0}})
        check(hi, lo, d);
    }
  }
}

#endif

// The rounded forms against the 64-bit operations they stand for, with this build's `Ext` (the
// native unit where there is one) as the reference.

std::int16_t referenceDifference(std::int16_t a, std::int16_t b, Ext p, Ext q) {
  return numbers::nearest(Ext::fromInt(a) * p - Ext::fromInt(b) * q);
}
std::int16_t referenceSum(std::int16_t a, std::int16_t b, Ext p, Ext q) {
  return numbers::nearest(Ext::fromInt(a) * p + Ext::fromInt(b) * q);
}

// Every angle the grid turns by (10, 12, ..., 808 degrees), every pair of coordinates within
// +-64 (the grid's stay within +-57).
TEST(ProductPair, MatchesTheRoundedOperationsOverTheGridsTurns) {
  for (int angle = 10; angle <= 808; angle += 2) {
    const Ext x = Ext::pi() * Ext::fromInt(angle) / Ext::fromInt(180);
    Ext sn;
    Ext cs;
    numbers::sinCos(x, sn, cs);
    const numbers::ProductPair pair(cs, sn);
    for (int a = -64; a <= 64; ++a) {
      for (int b = -64; b <= 64; ++b) {
        const auto ia = static_cast<std::int16_t>(a);
        const auto ib = static_cast<std::int16_t>(b);
        ASSERT_EQ(pair.nearestDifference(ia, ib), referenceDifference(ia, ib, cs, sn))
            << angle << " " << a << " " << b;
        ASSERT_EQ(pair.nearestSum(ia, ib), referenceSum(ia, ib, cs, sn))
            << angle << " " << a << " " << b;
      }
    }
  }
}

// Forms whose exact value lies within about 2^-40 of a half-integer, where the evaluation in
// double can land on the wrong side and only the 64-bit operations decide; forms at exact ties;
// coefficients with bits that double cannot hold; coefficients above 2 (never filtered); integers
// up to the 16-bit limits, where nearest() wraps.
TEST(ProductPair, MatchesTheRoundedOperationsNearHalfIntegers) {
  std::mt19937_64 rng(20240606);
  const Ext half = Ext::fromInt(1) / Ext::fromInt(2);
  int checked = 0;
  for (int i = 0; i < 300000; ++i) {
    const auto a = static_cast<std::int16_t>(static_cast<int>(rng() % 65536) - 32768);
    const auto b = static_cast<std::int16_t>(static_cast<int>(rng() % 7) - 3);
    const Ext p = Ext::fromParts(
        ExtParts{rng() % 2 != 0, -static_cast<std::int32_t>(rng() % 3), rng() | (1ULL << 63)});
    Ext q;
    const Ext ap = Ext::fromInt(a) * p;
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 3 || b == 0) {
      q = Ext::fromParts(
          ExtParts{rng() % 2 != 0, static_cast<std::int32_t>(rng() % 4) - 2, rng() | (1ULL << 63)});
    } else {
      // b q = a p - (k + 1/2) - t for the half-integer k + 1/2 nearest a p and a tiny t, so
      // that a p - b q is k + 1/2 + t, give or take the roundings.
      const Ext k = Ext::fromInt(numbers::nearest(ap - half));
      const Ext t =
          kind == 0
              ? Ext::fromInt(0)
              : Ext::fromParts(ExtParts{rng() % 2 != 0, -static_cast<std::int32_t>(30 + rng() % 40),
                                        rng() | (1ULL << 63)});
      q = (ap - (k + half) - t) / Ext::fromInt(b);
    }
    const numbers::ProductPair pair(p, q);
    ASSERT_EQ(pair.nearestDifference(a, b), referenceDifference(a, b, p, q)) << i;
    ASSERT_EQ(pair.nearestSum(a, static_cast<std::int16_t>(-b)),
              referenceSum(a, static_cast<std::int16_t>(-b), p, q))
        << i;
    ASSERT_EQ(numbers::ProductPair(q, p).nearestSum(b, a), referenceSum(b, a, q, p)) << i;
    ++checked;
  }
  // Coefficients of 2^12 and more, where double is too coarse: the pair must not trust it. With a
  // near 2^15, a p is near 2^27 and double's error reaches 2^-26, far beyond its margin.
  for (int i = 0; i < 100000; ++i) {
    const auto a = static_cast<std::int16_t>(32767 - static_cast<int>(rng() % 1000));
    const Ext p = Ext::fromParts(ExtParts{false, 12, rng() | (1ULL << 63)});
    const Ext ap = Ext::fromInt(a) * p;
    const Ext k = Ext::fromInt(numbers::nearest(ap - half));
    const Ext t = Ext::fromParts(
        ExtParts{rng() % 2 != 0, -static_cast<std::int32_t>(27 + rng() % 4), rng() | (1ULL << 63)});
    const Ext q = ap - (k + half) - t;
    const numbers::ProductPair pair(p, q);
    ASSERT_EQ(pair.nearestDifference(a, 1), referenceDifference(a, 1, p, q)) << i;
    ++checked;
  }
  EXPECT_EQ(checked, 400000);
}

TEST(ScaledQuotient, MatchesTheRoundedOperations) {
  for (int x = -70; x <= 70; ++x) {
    for (int d = -700; d <= 700; ++d) {
      if (d == 0) continue;
      const auto id = static_cast<std::int16_t>(d);
      ASSERT_EQ(numbers::nearestScaledQuotient(x, 256, id),
                numbers::nearest(Ext::fromInt(x) * Ext::fromInt(256) / Ext::fromInt(d)))
          << x << "/" << d;
    }
  }
  // Exact halves (ties to even), the largest operands on the fast path and just past it, results
  // that wrap.
  std::mt19937_64 rng(20240607);
  for (int i = 0; i < 300000; ++i) {
    const auto d = static_cast<std::int16_t>(static_cast<int>(rng() % 65535) - 32767);
    if (d == 0) continue;
    const auto scale = static_cast<std::int16_t>(static_cast<int>(rng() % 65536) - 32768);
    std::int32_t x = static_cast<std::int32_t>(rng() % 131075) - 65537;
    if (i % 3 == 0 && d % 2 == 0 && scale != 0) {
      // x * scale = (2k + 1) * d / 2 where that is a whole multiple of scale.
      const std::int64_t k = static_cast<std::int64_t>(rng() % 64) - 32;
      const std::int64_t n = (2 * k + 1) * (d / 2);
      if (n % scale == 0 && n / scale <= 65536 && n / scale >= -65536)
        x = static_cast<std::int32_t>(n / scale);
    }
    ASSERT_EQ(numbers::nearestScaledQuotient(x, scale, d),
              numbers::nearest(Ext::fromInt(x) * Ext::fromInt(scale) / Ext::fromInt(d)))
        << x << "*" << scale << "/" << d;
  }
  // 5 * 256 / 512 = 2.5 goes to 2; 7 * 256 / 512 = 3.5 to 4; -3 * 1 / 2 to -2.
  EXPECT_EQ(numbers::nearestScaledQuotient(5, 256, 512), 2);
  EXPECT_EQ(numbers::nearestScaledQuotient(7, 256, 512), 4);
  EXPECT_EQ(numbers::nearestScaledQuotient(-3, 1, 2), -2);
  EXPECT_EQ(numbers::nearestScaledQuotient(-3, 1, -2), 2);
}

// The accumulator of the blit against its 64-bit additions: the steps the zoom takes, the orbit's
// 0.95, steps of every exponent (the finest ones and those of 2^24 and more take the 64-bit
// path), negative and zero steps, starts across the 16-bit range, and runs long enough to wrap.
TEST(AccumulatedPositions, MatchTheRoundedAdditions) {
  const auto check = [](std::int16_t start, float step, std::size_t count) {
    std::vector<std::int16_t> got(count);
    numbers::accumulatedPositions(start, step, got);
    Ext a = Ext::fromInt(start);
    const Ext e = Ext::fromFloat(step);
    for (std::size_t i = 0; i < count; ++i) {
      a += e;
      ASSERT_EQ(got[i], numbers::nearest(a)) << start << " + " << i + 1 << " * " << step;
    }
  };
  float zoom = 0.01f;
  for (int i = 0; i < 98; ++i) {
    zoom = zoom + 0.01f;
    check(0, zoom, 320);
    check(0, zoom, 200);
  }
  for (const float step : {0.95f, 1.0f, 0.5f, 0.25f, 1.5f, -0.5f, 0.0f, -0.0f, 3.0f, 2.5f})
    check(0, step, 320);
  std::mt19937_64 rng(20240609);
  for (int i = 0; i < 20000; ++i) {
    const auto start = static_cast<std::int16_t>(static_cast<int>(rng() % 65536) - 32768);
    const int exponent = static_cast<int>(rng() % 100) - 70;  // 2^-70 .. 2^29
    float step = std::ldexp(static_cast<float>(rng() % 0x1000000) / 16777216.0f, exponent);
    if (rng() % 2 != 0) step = -step;
    check(start, step, i % 50 == 0 ? 4000 : 64);
  }
  // Halves of a step of 2^-s: ties to even at every other position.
  for (int s = 1; s <= 45; ++s) check(7, std::ldexp(1.0f, -s), 300);
  // Subnormal steps.
  check(3, std::numeric_limits<float>::denorm_min(), 10);
  check(-3, -std::numeric_limits<float>::denorm_min() * 1000, 10);
}

#if INTRO_NATIVE_EXTENDED

long double native(const ExtParts& p) {
  long double v = 0.0L;
  unsigned char b[sizeof(long double)] = {};
  std::memcpy(b, &p.significand, 8);
  const unsigned se =
      (p.negative ? 0x8000U : 0U) | (p.significand != 0 ? unsigned(p.exponent + 16383) : 0U);
  b[8] = static_cast<unsigned char>(se);
  b[9] = static_cast<unsigned char>(se >> 8);
  std::memcpy(&v, b, sizeof v);
  return v;
}

ExtParts partsOf(long double v) {
  unsigned char b[sizeof(long double)] = {};
  std::memcpy(b, &v, 10);
  std::uint64_t sig = 0;
  std::memcpy(&sig, b, 8);
  const unsigned se = b[8] | (b[9] << 8);
  if (sig == 0) return ExtParts{(se & 0x8000U) != 0, 0, 0};
  return ExtParts{(se & 0x8000U) != 0, static_cast<std::int32_t>(se & 0x7FFF) - 16383, sig};
}

// Every angle the show turns by, in both ways it forms the radians, through the operations that
// follow: the software results must be the native unit's to the bit.
TEST(SoftExtended, MatchesTheNativeUnitOverTheShowsOperations) {
  const long double pi = native(Ext::pi().parts());
  int checked = 0;
  for (int angle = -5200; angle <= 5200; ++angle) {
    const long double productFirst = pi * angle / 180;
    const ExtParts softProductFirst =
        soft::div(soft::mul(Ext::pi().parts(), soft::fromInt(angle)), soft::fromInt(180));
    ASSERT_EQ(softProductFirst, partsOf(productFirst)) << angle;
    const long double quotientFirst = pi / 180 * angle;
    const ExtParts softQuotientFirst =
        soft::mul(soft::div(Ext::pi().parts(), soft::fromInt(180)), soft::fromInt(angle));
    ASSERT_EQ(softQuotientFirst, partsOf(quotientFirst)) << angle;
    // The grid's stage products and sums for coordinates within +-60.
    if (angle >= 0 && angle <= 830) {
      const ExtParts s = soft::sin(softProductFirst);
      const ExtParts c = soft::cos(softProductFirst);
      const long double ns = native(s);
      const long double nc = native(c);
      for (int a = -60; a <= 60; a += 7) {
        for (int b = -60; b <= 60; b += 11) {
          const long double want = a * nc - b * ns;
          const ExtParts got =
              soft::sub(soft::mul(soft::fromInt(a), c), soft::mul(soft::fromInt(b), s));
          ASSERT_EQ(got, partsOf(want)) << angle << " " << a << " " << b;
          ASSERT_EQ(soft::roundToInteger(got), std::llrint(want));
          ++checked;
        }
      }
    }
  }
  // The projection's quotients.
  for (int num = -60 * 256; num <= 60 * 256; num += 37) {
    for (int d = 540; d <= 660; d += 3) {
      const ExtParts got = soft::div(soft::fromInt(num), soft::fromInt(d));
      ASSERT_EQ(got, partsOf(static_cast<long double>(num) / d)) << num << "/" << d;
    }
  }
  // The blit's accumulators: every partial sum of every zoom step and of 0.95.
  for (float step : {0.95f, 0.5f, 1.0f, 0.0199999996f, 0.989999413f, 0.0100000147f}) {
    ExtParts acc = soft::fromInt(0);
    long double nat = 0.0L;
    for (int k = 0; k < 320; ++k) {
      acc = soft::add(acc, soft::fromFloat(step));
      nat += step;
      ASSERT_EQ(acc, partsOf(nat));
    }
  }
  EXPECT_GT(checked, 10000);
}

// Our sine and cosine are within one unit in the last place of the C library's on every angle
// the show uses.
TEST(SoftExtended, SineAndCosineAgreeWithTheLibraryToOneUlp) {
  const long double pi = native(Ext::pi().parts());
  int exact = 0;
  int total = 0;
  for (int angle = -5200; angle <= 5200; ++angle) {
    for (long double x : {pi * angle / 180, pi / 180 * angle}) {
      const long double s = native(soft::sin(partsOf(x)));
      const long double c = native(soft::cos(partsOf(x)));
      const long double ls = sinl(x);
      const long double lc = cosl(x);
      EXPECT_LE(std::fabs(s - ls), std::fabs(nextafterl(ls, 2.0L) - ls)) << angle;
      EXPECT_LE(std::fabs(c - lc), std::fabs(nextafterl(lc, 2.0L) - lc)) << angle;
      exact += (s == ls) + (c == lc);
      total += 2;
    }
  }
  RecordProperty("exact_matches", exact);
  RecordProperty("total", total);
  EXPECT_GT(exact, total * 9 / 10);
}

// Significands that make hard cases: random ones; ones with a few set bits (exact results and
// ties); runs of ones from the top or from the bottom (carries through a whole word); random ones
// with their low bits all cleared or all set; the extremes.
std::uint64_t hardSignificand(std::mt19937_64& rng) {
  constexpr std::uint64_t kTop = 1ULL << 63;
  const unsigned k = static_cast<unsigned>(rng() % 64);
  switch (rng() % 7) {
    case 0:
    case 1:
      return rng() | kTop;
    case 2: {
      std::uint64_t v = kTop;
      for (int n = static_cast<int>(rng() % 4); n > 0; --n) v |= 1ULL << (24 + rng() % 39);
      return v;
    }
    case 3:
      return ~0ULL << k;
    case 4:
      return kTop | ((1ULL << k) - 1);
    case 5: {
      const std::uint64_t v = rng() | kTop;
      return (rng() % 2 != 0) ? (v >> k) << k : v | ((1ULL << k) - 1);
    }
    default:
      return (rng() % 2 != 0) ? kTop : ~0ULL;
  }
}

// A random operand for the comparisons below: a hard significand, a random sign, an exponent
// within +-range (no subnormal, no overflow in a product or a quotient of two).
ExtParts hardOperand(std::mt19937_64& rng, int range) {
  const bool negative = rng() % 2 != 0;
  const auto exponent = static_cast<std::int32_t>(rng() % (2 * range + 1)) - range;
  return ExtParts{negative, exponent, hardSignificand(rng)};
}

// The second operand of a sum: its exponent a small distance below, at or above the first's (no
// rounding, one guard bit, carries), near one word (the rounding position), or far below (only a
// sticky bit remains).
ExtParts addend(std::mt19937_64& rng, const ExtParts& a) {
  ExtParts b = hardOperand(rng, 0);
  int d = 0;
  switch (rng() % 4) {
    case 0:
      d = static_cast<int>(rng() % 5) - 2;
      break;
    case 1:
      d = 58 + static_cast<int>(rng() % 14);
      break;
    case 2:
      d = 120 + static_cast<int>(rng() % 16);
      break;
    default:
      d = static_cast<int>(rng() % 200);
  }
  b.exponent = a.exponent - d;
  return b;
}

TEST(SoftExtended, SumsAndDifferencesMatchTheNativeUnit) {
  std::mt19937_64 rng(20240603);
  for (int i = 0; i < 2000000; ++i) {
    const ExtParts a = hardOperand(rng, 64);
    const ExtParts b = addend(rng, a);
    ASSERT_EQ(soft::add(a, b), partsOf(native(a) + native(b))) << i;
    ASSERT_EQ(soft::add(b, a), partsOf(native(b) + native(a))) << i;
    ASSERT_EQ(soft::sub(a, b), partsOf(native(a) - native(b))) << i;
    ASSERT_EQ(soft::sub(b, a), partsOf(native(b) - native(a))) << i;
  }
}

TEST(SoftExtended, ProductsAndQuotientsMatchTheNativeUnit) {
  std::mt19937_64 rng(20240604);
  for (int i = 0; i < 2000000; ++i) {
    const ExtParts a = hardOperand(rng, 200);
    const ExtParts b = hardOperand(rng, 200);
    ASSERT_EQ(soft::mul(a, b), partsOf(native(a) * native(b))) << i;
    ASSERT_EQ(soft::div(a, b), partsOf(native(a) / native(b))) << i;
    ASSERT_EQ(soft::div(b, a), partsOf(native(b) / native(a))) << i;
  }
  // Exact quotients and products of small integers, which have no rounding at all.
  for (int x = -300; x <= 300; ++x) {
    for (int y = -300; y <= 300; y += 7) {
      if (y == 0) continue;
      const ExtParts ex = soft::fromInt(x * y);
      ASSERT_EQ(soft::div(ex, soft::fromInt(y)), partsOf(static_cast<long double>(x * y) / y));
      ASSERT_EQ(soft::mul(soft::fromInt(x), soft::fromInt(y)),
                partsOf(static_cast<long double>(x) * y));
    }
  }
}

// Rounding to an integer, halves included, for values with a few fraction bits and with many.
TEST(SoftExtended, RoundingToAnIntegerMatchesTheNativeUnit) {
  std::mt19937_64 rng(20240605);
  for (int i = 0; i < 1000000; ++i) {
    ExtParts v = hardOperand(rng, 0);
    v.exponent = static_cast<std::int32_t>(rng() % 66) - 3;  // -3..62
    if (v.exponent > 61) v.exponent = 61;
    ASSERT_EQ(soft::roundToInteger(v), std::llrint(native(v))) << i;
    ASSERT_EQ(numbers::nearest(Ext::fromParts(v)),
              static_cast<std::int16_t>(static_cast<std::uint16_t>(std::llrint(native(v)))));
  }
  for (int k = -70000; k <= 70000; ++k) {
    const long double half = k + 0.5L;
    ASSERT_EQ(soft::roundToInteger(partsOf(half)), std::llrint(half)) << k;
  }
}

#endif

}  // namespace
