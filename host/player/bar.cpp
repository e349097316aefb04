#include "host/player/bar.hpp"

#include <algorithm>
#include <cmath>

#include "host/player/messages.hpp"
#include "host/player/time_text.hpp"
#include "show/timeline.hpp"

namespace player {

std::uint32_t barRecords() {
  return show::kShowRecords;
}

std::vector<BarMark> barMarks() {
  std::vector<BarMark> marks;
  for (const show::Step& s : show::kTimeline) {
    if (s.isPause()) continue;
    BarMark m;
    m.first = s.firstRecord;
    m.length = s.lengthRecords;
    m.number = s.sceneNumber;
    m.at = static_cast<double>(s.firstRecord) / barRecords();
    m.name = std::string(s.name);
    m.title = std::to_string(s.sceneNumber) + ". " + m.name + " (" + timeOf(s.firstRecord) + ")";
    marks.push_back(std::move(m));
  }
  return marks;
}

double barFraction(std::uint32_t record) {
  return (static_cast<double>(record) + 0.5) / barRecords();
}

std::uint32_t barRecordAt(double fraction) {
  if (!(fraction > 0)) return 0;  // also NaN
  const double k = std::floor(fraction * barRecords());
  return static_cast<std::uint32_t>(std::min<double>(k, barRecords() - 1));
}

std::string barTime(std::uint32_t record) {
  return timeOf(record) + " / " + showLength();
}

std::string barValueText(std::uint32_t record) {
  return timeOf(record) + " of " + showLength();
}

std::string previewLabel(std::uint32_t record) {
  return timeOf(record) + " " + stepName(record);
}

}  // namespace player
