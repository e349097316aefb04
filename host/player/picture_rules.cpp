/*
 * Keeps redraw state from one drawn picture to the next, and builds screenshot texts.
 */
#include "host/player/picture_rules.hpp"

#include <cstdio>

namespace player {

bool RedrawRule::draw(bool changed, bool filtered, bool overlay) {
  if (!changed && !filtered && !filteredOnScreen_ && !overlay && !overlayOnScreen_) return false;
  // After a filter or overlay goes off, one more draw erases it and clears its flag.
  filteredOnScreen_ = filtered;
  overlayOnScreen_ = overlay;
  return true;
}

std::string screenshotName(std::uint32_t record) {
  char name[64];
  // At most 28 characters, even with a ten-digit record.
  std::snprintf(name, sizeof name, "intro-retrace-%05u.png", record);
  return name;
}

std::string screenshotSaved(const std::string& name) {
  return "Saved " + name;
}

}  // namespace player
