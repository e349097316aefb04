// The bar's model, the same in both editions: where each scene's mark stands and what it says,
// where the knob stands for a record, the time it shows, and the record under the pointer. The
// bar's width is the show's records in order; the page draws it with its own elements.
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

// One mark for each scene, in the timeline's order.
std::vector<BarMark> barMarks();
// The records the bar spans.
std::uint32_t barRecords();
// Where the knob stands for `record`: the middle of its stretch of the bar, 0 to 1.
double barFraction(std::uint32_t record);
// The record under the pointer at `fraction` of the bar's width (clamped to the show).
std::uint32_t barRecordAt(double fraction);
// The time beside the bar ("0:13.66 / 1:08.09") and the same as words for assistive technology
// ("0:13.66 of 1:08.09").
std::string barTime(std::uint32_t record);
std::string barValueText(std::uint32_t record);
// The preview's label of `record`: its time and step ("0:13.66 Orbiting blocks").
std::string previewLabel(std::uint32_t record);

}  // namespace player
