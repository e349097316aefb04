#include "host/export/chapters.hpp"

#include <cstdio>

#include "show/timeline.hpp"

namespace exporter {
namespace {

constexpr std::string_view kClosingDelayTitle = "Closing delay";

// The chapter a record belongs to: the last scene that began at or before it (a pause belongs to
// the scene before it), or the closing delay for the final record.
std::string_view chapterOf(std::uint32_t record) {
  if (record >= show::kFinalRecord) return kClosingDelayTitle;
  std::string_view title;
  for (const show::Step& s : show::kTimeline)
    if (!s.isPause() && s.firstRecord <= record) title = s.name;
  return title;
}

}  // namespace

std::vector<Chapter> videoChapters(const FrameSchedule& schedule) {
  std::vector<Chapter> chapters;
  for (std::uint32_t frame = 0; frame < schedule.frameCount(); ++frame) {
    const std::string_view title = chapterOf(schedule.recordOf(frame));
    if (chapters.empty() || chapters.back().title != title)
      chapters.push_back({title, {frame, frame + 1}});
    else
      chapters.back().frames.end = frame + 1;
  }
  return chapters;
}

std::string chapterList(const std::vector<Chapter>& chapters, int framesPerSecond) {
  std::string text;
  for (const Chapter& c : chapters) {
    const unsigned seconds = c.frames.first / unsigned(framesPerSecond);
    char start[32];
    std::snprintf(start, sizeof start, "%u:%02u", seconds / 60, seconds % 60);
    text += std::string(start) + " " + std::string(c.title) + "\n";
  }
  return text;
}

}  // namespace exporter
