#include "numbers/rounded_forms.hpp"

#include <cmath>

namespace numbers {

ProductPair::ProductPair(Ext p, Ext q) : p_(p), q_(q), pd_(p.toDouble()), qd_(q.toDouble()) {
  filtered_ = std::fabs(pd_) <= 2.0 && std::fabs(qd_) <= 2.0;
}

std::int16_t nearestScaledQuotient(std::int32_t x, std::int16_t scale, std::int16_t d) {
  if (d == 0 || x > 65536 || x < -65536)
    return nearest(Ext::fromInt(x) * Ext::fromInt(scale) / Ext::fromInt(d));
  const std::int64_t n = std::int64_t{x} * scale;
  const bool negative = (n < 0) != (d < 0);
  const std::uint64_t un = n < 0 ? static_cast<std::uint64_t>(-n) : static_cast<std::uint64_t>(n);
  const std::uint64_t ud =
      d < 0 ? static_cast<std::uint64_t>(-std::int32_t{d}) : static_cast<std::uint64_t>(d);
  std::uint64_t q = un / ud;
  const std::uint64_t twice = 2 * (un % ud);
  if (twice > ud || (twice == ud && (q & 1) != 0)) ++q;
  const std::uint64_t v = negative ? 0 - q : q;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

}  // namespace numbers
