// What both editions decide about a picture before they draw it: whether an unchanged one needs
// drawing again, and the name a screenshot of it is saved under.
#pragma once

#include <cstdint>
#include <string>

namespace player {

// A picture equal to the one on screen (the pauses between scenes) is not drawn again, unless a
// filter changes this record or changed the one on screen (reduced flashing), or a display over
// the picture is or was drawn on it.
class RedrawRule {
 public:
  // Whether to draw: `changed` as the player's frame says, `filtered` whether a filter changes
  // this record, `overlay` whether a display is drawn over it now. Drawing is then taken as done.
  bool draw(bool changed, bool filtered, bool overlay = false);

 private:
  bool filteredOnScreen_ = false;
  bool overlayOnScreen_ = false;
};

// "intro-retrace-00956.png": the record number in five digits, so that the files sort in order.
std::string screenshotName(std::uint32_t record);
// What the display says once a screenshot is saved ("Saved intro-retrace-00956.png").
std::string screenshotSaved(const std::string& name);

}  // namespace player
