// The bar's model, the same in both editions: where each scene's mark stands and what it says,
// the closing delay's stretch at its end, where the knob stands for a moment, the time it shows,
// and the moment under the pointer. The bar's width is the show's one clock, 0 to 1:08.09: the
// records at 70 a second, then the closing delay; the page draws it with its own elements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace player {

struct BarMark {
  std::uint32_t first = 0;   // the scene's first record
  std::uint32_t length = 0;  // its records
  int number = 0;            // 1..7
  double at = 0;             // where the mark stands, 0 (left) to 1 (right)
  std::string name;          // "Orbiting blocks"
  std::string title;         // "3. Orbiting blocks (0:17.89)"
};

// The closing delay's stretch: from `at` to the bar's end.
struct BarStretch {
  double at = 0;
  std::string label;  // "Closing"
  std::string title;  // "Closing delay: the final picture held for 7.69 s"
};

// One mark for each scene, in the timeline's order.
std::vector<BarMark> barMarks();
BarStretch barClosing();
// The records the show has (the bar's knob names one of them).
std::uint32_t barRecords();
// Where the knob stands for the moment `clockNs` on the show's clock, 0 to 1.
double barFraction(std::int64_t clockNs);
// The moment under the pointer at `fraction` of the bar's width (clamped to the show's clock).
std::int64_t barClockAt(double fraction);
// The time beside the bar ("0:13.66 / 1:08.09") and the same as words for assistive technology
// ("0:13.66 of 1:08.09").
std::string barTime(std::int64_t clockNs);
std::string barValueText(std::int64_t clockNs);
// The preview's label of the moment `clockNs`: the time of the record up then and its step
// ("0:13.66 Orbiting blocks"); in the closing delay, whose one record spans 7.69 s of the bar, the
// moment itself ("1:05.00 Closing delay").
std::string previewLabel(std::int64_t clockNs);

}  // namespace player
