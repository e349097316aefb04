#include "numbers/rounded_forms.hpp"

#include <cmath>
#include <cstring>

namespace numbers {

ProductPair::ProductPair(Ext p, Ext q) : p_(p), q_(q), pd_(p.toDouble()), qd_(q.toDouble()) {
  filtered_ = std::fabs(pd_) <= 2.0 && std::fabs(qd_) <= 2.0;
}

std::int16_t ProductPair::roundedDifference(std::int16_t a, std::int16_t b) const {
  return nearest(Ext::fromInt(a) * p_ - Ext::fromInt(b) * q_);
}
std::int16_t ProductPair::roundedSum(std::int16_t a, std::int16_t b) const {
  return nearest(Ext::fromInt(a) * p_ + Ext::fromInt(b) * q_);
}

std::int16_t nearestScaledQuotient(std::int32_t x, std::int16_t scale, std::int16_t d) {
  if (d == 0 || x > 65536 || x < -65536)
    return nearest(Ext::fromInt(x) * Ext::fromInt(scale) / Ext::fromInt(d));
  const std::int64_t n = std::int64_t{x} * scale;
  const bool negative = (n < 0) != (d < 0);
  const std::uint64_t un = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
  const std::uint64_t ud =
      d < 0 ? static_cast<std::uint64_t>(-std::int32_t{d}) : static_cast<std::uint64_t>(d);
  std::uint64_t q = 0;
  std::uint64_t rest = 0;
  if (un <= 0xFFFFFFFFU) {
    // The show's quotients: a 32-bit division, cheaper on most processors.
    const auto un32 = static_cast<std::uint32_t>(un);
    const auto ud32 = static_cast<std::uint32_t>(ud);
    q = un32 / ud32;
    rest = un32 - static_cast<std::uint32_t>(q) * ud32;
  } else {
    q = un / ud;
    rest = un - q * ud;
  }
  const std::uint64_t twice = 2 * rest;
  if (twice > ud || (twice == ud && (q & 1) != 0)) ++q;
  const std::uint64_t v = negative ? 0 - q : q;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

void accumulatedPositions(std::int16_t start, float step, std::span<std::int16_t> positions) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &step, 4);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::int64_t units = bits & 0x7FFFFFU;  // step = units * 2^-shift
  int shift = 149;
  if (biased != 0) {
    units |= 0x800000;
    shift = 150 - biased;
  }
  if ((bits >> 31) != 0) units = -units;
  // Exact while every sum stays below 2^62 in units of 2^-shift: |start| <= 2^15 and shift <= 40
  // give at most 2^55, and each step adds below 2^24 units, for up to 2^37 steps.
  const bool exact = biased != 0xFF && (units == 0 || (shift >= 0 && shift <= 40)) &&
                     static_cast<std::uint64_t>(positions.size()) < (std::uint64_t{1} << 37);
  if (!exact) {
    const Ext e = Ext::fromFloat(step);
    Ext a = Ext::fromInt(start);
    for (std::int16_t& p : positions) {
      a += e;
      p = nearest(a);
    }
    return;
  }
  if (units == 0) shift = 0;
  std::int64_t sum = static_cast<std::int64_t>(start) * (std::int64_t{1} << shift);
  const std::int64_t half = shift > 0 ? std::int64_t{1} << (shift - 1) : 0;
  const std::int64_t fraction = (std::int64_t{1} << shift) - 1;
  for (std::int16_t& p : positions) {
    sum += units;
    // Floor by an arithmetic shift, then up when the rest is above half, or half with an odd
    // floor.
    std::int64_t whole = sum >> shift;
    const std::int64_t rest = sum & fraction;
    if (shift > 0 && (rest > half || (rest == half && (whole & 1) != 0))) ++whole;
    p = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole)));
  }
}

}  // namespace numbers
