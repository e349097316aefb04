// The generators' own sine, on which the cloud's octave angles, the cow's view and the wave
// depend: it must agree with the exact values to within a few units in the last place.
#include "tools/deterministic_math.hpp"

#include <gtest/gtest.h>

namespace tools {
namespace {

TEST(DeterministicSine, MatchesExactValuesOverSeveralTurns) {
  const double half = 0.5;
  const double rootHalf = 0.70710678118654752440;
  const double rootThreeHalves = 0.86602540378443864676;
  const struct {
    double degrees;
    double sine;
  } cases[] = {
      {0, 0},
      {30, half},
      {45, rootHalf},
      {60, rootThreeHalves},
      {90, 1},
      {120, rootThreeHalves},
      {180, 0},
      {210, -half},
      {270, -1},
      {315, -rootHalf},
      {-30, -half},
      {-90, -1},
      {390, half},
      {720 + 45, rootHalf},
      {-720 - 60, -rootThreeHalves},
      {1800, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(sine(c.degrees * kPi / 180.0), c.sine, 1e-14) << c.degrees << " degrees";
    EXPECT_NEAR(cosine((90.0 - c.degrees) * kPi / 180.0), c.sine, 1e-14)
        << "cosine of " << 90.0 - c.degrees << " degrees";
  }
}

TEST(DeterministicRounding, RoundsHalvesAwayFromZero) {
  const struct {
    double in;
    std::int64_t out;
  } cases[] = {{0.49, 0}, {0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, -1}, {-1.49, -1}, {-2.5, -3}};
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace tools
