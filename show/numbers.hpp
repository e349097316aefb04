// Numbers of the show: the one rounding rule, the float32 fields and the arithmetic with a
// 64-bit significand.
//
// Every conversion of a floating-point value to an integer in the show rounds to nearest, ties to
// even, into a signed 16-bit value (nearest()). Intermediate values of the rotations, the orbits
// and the light path are carried with a 64-bit significand, rounded to nearest-even after every
// operation, as an x87 unit does in its default precision. That arithmetic lives behind the one
// type `Ext` below: where long double is the x87 80-bit format it is long double itself;
// elsewhere (or with INTRO_SOFT_EXTENDED) it is a software implementation that gives the same
// bits for every operation. The sine and cosine are our own routines over integer arithmetic,
// correctly rounded in all but astronomically rare cases and identical on every platform.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>

#if !defined(INTRO_SOFT_EXTENDED) && defined(__x86_64__) && (__LDBL_MANT_DIG__ == 64)
#define INTRO_NATIVE_EXTENDED 1
#else
#define INTRO_NATIVE_EXTENDED 0
#endif

namespace show {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "float and double must be IEEE 754 single and double precision");
static_assert(FLT_EVAL_METHOD == 0, "float and double arithmetic must round to their own types");

// The parts of a finite value with a 64-bit significand: value = (-1)^negative * significand *
// 2^(exponent - 63), significand normalised (top bit set) unless the value is zero.
struct ExtParts {
  bool negative = false;
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;
  friend bool operator==(const ExtParts&, const ExtParts&) = default;
};

#if INTRO_NATIVE_EXTENDED
static_assert(std::numeric_limits<long double>::digits == 64,
              "the native extended type must have a 64-bit significand");
#endif

// A floating-point value with a 64-bit significand and round-to-nearest-even arithmetic.
class Ext {
 public:
  constexpr Ext() = default;
  static Ext fromInt(std::int32_t v);
  static Ext fromFloat(float v);
  static Ext fromParts(const ExtParts& p);
  static Ext pi();  // pi rounded to the 64-bit significand

  ExtParts parts() const;
  double toDouble() const;  // rounded to nearest double (for diagnostics and tests)

  friend Ext operator+(Ext a, Ext b);
  friend Ext operator-(Ext a, Ext b);
  friend Ext operator*(Ext a, Ext b);
  friend Ext operator/(Ext a, Ext b);
  Ext& operator+=(Ext b) { return *this = *this + b; }
  Ext& operator-=(Ext b) { return *this = *this - b; }

  friend Ext sin(Ext x);
  friend Ext cos(Ext x);
  friend void sinCos(Ext x, Ext& sine, Ext& cosine);  // both at the cost of one
  friend std::int16_t nearest(Ext v);

 private:
#if INTRO_NATIVE_EXTENDED
  long double v_ = 0.0L;
#else
  ExtParts p_{};
#endif
};

// Round to nearest, ties to even, into a signed 16-bit value. Values outside -32768..32767 wrap
// modulo 65536 (the show never produces one).
std::int16_t nearest(double v);
std::int16_t nearest(Ext v);

#if INTRO_NATIVE_EXTENDED
// The native operations are inline: they are the inner loops of the rotations and projections.
inline Ext Ext::fromInt(std::int32_t v) {
  Ext e;
  e.v_ = static_cast<long double>(v);
  return e;
}
inline Ext Ext::fromFloat(float v) {
  Ext e;
  e.v_ = static_cast<long double>(v);
  return e;
}
inline Ext operator+(Ext a, Ext b) {
  a.v_ = a.v_ + b.v_;
  return a;
}
inline Ext operator-(Ext a, Ext b) {
  a.v_ = a.v_ - b.v_;
  return a;
}
inline Ext operator*(Ext a, Ext b) {
  a.v_ = a.v_ * b.v_;
  return a;
}
inline Ext operator/(Ext a, Ext b) {
  a.v_ = a.v_ / b.v_;
  return a;
}
inline std::int16_t nearest(Ext v) {
  // Adding and taking away 1.5 * 2^63 rounds to an integer in the current mode, nearest-even,
  // for every |v| below 2^62.
  constexpr long double kShift = 13835058055282163712.0L;
  const long double r = (v.v_ + kShift) - kShift;
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(r))));
}
#endif

// The software operations, available on every platform so that tests can compare them with the
// native type where there is one.
namespace soft {
ExtParts fromInt(std::int32_t v);
ExtParts fromFloat(float v);
ExtParts add(ExtParts a, ExtParts b);
ExtParts sub(ExtParts a, ExtParts b);
ExtParts mul(ExtParts a, ExtParts b);
ExtParts div(ExtParts a, ExtParts b);
ExtParts sin(ExtParts x);
ExtParts cos(ExtParts x);
void sinCos(ExtParts x, ExtParts& sine, ExtParts& cosine);
std::int64_t roundToInteger(ExtParts v);  // nearest, ties to even; |v| < 2^62
double toDouble(ExtParts v);
}  // namespace soft

}  // namespace show
