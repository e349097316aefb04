// The show's extended type. Intermediate values of the rotations, the orbits and the light path
// are carried with a 64-bit significand, rounded to nearest-even after every operation, as an x87
// unit does in its default precision. That arithmetic lives behind the one type `Ext`: where long
// double is the x87 80-bit format it is long double itself, with its operations inline (they are
// the inner loops of the rotations and projections); elsewhere (or with INTRO_SOFT_EXTENDED) it
// is the software arithmetic of numbers/soft.hpp, which gives the same bits for every operation.
// Sine and cosine are in numbers/trig.hpp.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>

#include "numbers/nearest.hpp"
#include "numbers/soft.hpp"

#if !defined(INTRO_SOFT_EXTENDED) && defined(__x86_64__) && (__LDBL_MANT_DIG__ == 64)
#define INTRO_NATIVE_EXTENDED 1
#else
#define INTRO_NATIVE_EXTENDED 0
#endif

namespace numbers {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "float and double must be IEEE 754 single and double precision");
static_assert(FLT_EVAL_METHOD == 0, "float and double arithmetic must round to their own types");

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

  // Round to nearest, ties to even, into a signed 16-bit value (see numbers/nearest.hpp).
  friend std::int16_t nearest(Ext v);

 private:
#if INTRO_NATIVE_EXTENDED
  long double v_ = 0.0L;
#else
  ExtParts p_{};
#endif
};

std::int16_t nearest(Ext v);

#if INTRO_NATIVE_EXTENDED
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
#else
inline Ext Ext::fromParts(const ExtParts& p) {
  Ext e;
  e.p_ = p;
  return e;
}
inline ExtParts Ext::parts() const {
  return p_;
}
inline Ext Ext::fromInt(std::int32_t v) {
  return fromParts(soft::fromInt(v));
}
inline Ext operator+(Ext a, Ext b) {
  return Ext::fromParts(soft::add(a.p_, b.p_));
}
inline Ext operator-(Ext a, Ext b) {
  return Ext::fromParts(soft::sub(a.p_, b.p_));
}
inline Ext operator*(Ext a, Ext b) {
  return Ext::fromParts(soft::mul(a.p_, b.p_));
}
inline Ext operator/(Ext a, Ext b) {
  return Ext::fromParts(soft::div(a.p_, b.p_));
}
inline std::int16_t nearest(Ext v) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint64_t>(soft::roundToInteger(v.p_))));
}
#endif

}  // namespace numbers
