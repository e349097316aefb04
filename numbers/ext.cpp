/*
 * Converts extended values to and from sign, unbiased exponent and significand, and supplies pi
 * and the narrowing to double. INTRO_NATIVE_EXTENDED picks the half compiled. The native one works
 * on the ten x87 bytes, the other through soft.
 */
#include "numbers/ext.hpp"

#include <cstring>

namespace numbers {
namespace {

#if INTRO_NATIVE_EXTENDED
ExtParts partsOf(long double v) {
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &v, 10);
  std::uint64_t sig = 0;
  std::memcpy(&sig, bytes, 8);
  const unsigned se = static_cast<unsigned>(bytes[8]) | (static_cast<unsigned>(bytes[9]) << 8);
  // Zero keeps its sign but reports exponent 0, not -16383.
  if (sig == 0) return ExtParts{(se & 0x8000U) != 0, 0, 0};
  return ExtParts{(se & 0x8000U) != 0, static_cast<std::int32_t>(se & 0x7FFFU) - 16383, sig};
}

long double valueOf(const ExtParts& p) {
  long double v = 0.0L;
  unsigned char bytes[sizeof(long double)] = {};
  unsigned se = p.negative ? 0x8000U : 0U;
  // Restores the bias: 1.0 has exponent 0 and stores 0x3FFF. Zero leaves these bits clear.
  if (p.significand != 0) se |= static_cast<unsigned>(p.exponent + 16383) & 0x7FFFU;
  std::memcpy(bytes, &p.significand, 8);
  bytes[8] = static_cast<unsigned char>(se & 0xFF);
  bytes[9] = static_cast<unsigned char>(se >> 8);
  std::memcpy(&v, bytes, sizeof(long double));
  return v;
}
#endif

}  // namespace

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

#else

Ext Ext::fromFloat(float v) {
  return fromParts(soft::fromFloat(v));
}
Ext Ext::pi() {
  // The significand over 2^63 is about 1.5708; exponent 1 doubles it.
  return fromParts(ExtParts{false, 1, 0xC90FDAA22168C235ULL});
}
double Ext::toDouble() const {
  return soft::toDouble(p_);
}

#endif

}  // namespace numbers
