// The chapters of a video: one for each of the seven scenes, named as the timeline names them,
// running from the scene's first record to the next scene's (so the pause after a scene is its
// chapter's end), and one for the closing delay. A part of the show carries the chapters it
// overlaps, cut to it: the first always starts at the part's first frame. The times are the
// video's own, in frames of the schedule's rate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/export/frame_schedule.hpp"

namespace exporter {

struct Chapter {
  std::string_view title;  // "Title card", ..., "Zoom", "Closing delay"
  FrameRange frames;       // never empty
};

// The chapters of the video that `schedule` makes, in order, back to back from frame 0 to the
// last frame.
std::vector<Chapter> videoChapters(const FrameSchedule& schedule);

// The chapters as video sites read them from a description: one line each, the start in whole
// seconds as m:ss ("0:00 Title card", "1:00 Closing delay"; the show is shorter than an hour),
// rounded down, so the first is at 0:00.
std::string chapterList(const std::vector<Chapter>& chapters, int framesPerSecond);

}  // namespace exporter
