/*
 * Rounds the doubles too large for the shift in nearest(), using nearbyint instead.
 */
#include "numbers/nearest.hpp"

#include <cmath>

namespace numbers {

std::int16_t nearestOfLarge(double v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<std::uint64_t>(static_cast<std::int64_t>(std::nearbyint(v)))));
}

}  // namespace numbers
