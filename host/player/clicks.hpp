// The pointer rule, the same in both editions: a click on the picture toggles pause only once the
// double-click time has passed without a second click; a double click toggles fullscreen and
// never pauses. A small state machine on the front end's clock, fed with the clicks' times and
// places; the front end asks it at its ticks whether the waiting click is due.
#pragma once

#include <cstdint>

#include "host/player/player.hpp"

namespace player {

// A second click within this time and this distance (in the front end's pointer pixels) of the
// first makes a double click.
inline constexpr std::int64_t kDoubleClickNs = 300'000'000;
inline constexpr double kDoubleClickDistance = 40;

class ClickRule {
 public:
  enum class Click { waiting, doubleClick };

  // A click at `nowNs`, at (x, y). doubleClick: toggle fullscreen now (the first click's pause is
  // dropped); waiting: a single click, due at wakeNs() unless a second comes first.
  Click click(std::int64_t nowNs, double x, double y);
  // Whether the waiting click is due at `nowNs` (toggle pause now); true once for each.
  bool due(std::int64_t nowNs);
  // When the waiting click is due, or kForever.
  std::int64_t wakeNs() const {
    return dueLate_ ? 0 : waiting_ ? atNs_ + kDoubleClickNs : kForever;
  }

 private:
  bool waiting_ = false;
  bool dueLate_ = false;  // a click was due before the next one came, and no tick took it
  std::int64_t atNs_ = 0;
  double x_ = 0;
  double y_ = 0;
};

}  // namespace player
