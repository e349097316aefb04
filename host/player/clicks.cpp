#include "host/player/clicks.hpp"

#include <cmath>

namespace player {

ClickRule::Click ClickRule::click(std::int64_t nowNs, double x, double y) {
  if (waiting_ && nowNs - atNs_ < kDoubleClickNs &&
      std::hypot(x - x_, y - y_) < kDoubleClickDistance) {
    waiting_ = false;
    return Click::doubleClick;
  }
  // A first click, or one too late or too far to pair with the one before. That one, when its
  // time had come before this click and no tick took it yet, is still the single click it was;
  // one still within its time is dropped, as a click followed at once by another elsewhere.
  if (waiting_ && nowNs - atNs_ >= kDoubleClickNs) dueLate_ = true;
  waiting_ = true;
  atNs_ = nowNs;
  x_ = x;
  y_ = y;
  return Click::waiting;
}

bool ClickRule::due(std::int64_t nowNs) {
  if (dueLate_) {
    dueLate_ = false;
    return true;
  }
  if (!waiting_ || nowNs < atNs_ + kDoubleClickNs) return false;
  waiting_ = false;
  return true;
}

}  // namespace player
