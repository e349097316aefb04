#include "numbers/nearest.hpp"

#include <cmath>

namespace numbers {
namespace {

std::int16_t wrap16(std::int64_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace

std::int16_t nearest(double v) {
  return wrap16(static_cast<std::int64_t>(std::nearbyint(v)));
}

}  // namespace numbers
