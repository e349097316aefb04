// Which record of the show each frame of a video shows, for a part of the show at a frame rate.
//
// At 70 frames a second every record is one frame. At 60 or 50 a frame shows what a display of
// that rate shows (player::pictureShown, host/player/pacing.hpp): frame j of a part that starts at
// record A shows record A + floor(j * 70 / R), so the part's first record is its first frame, and
// the pictures left out are spread evenly. The closing delay, whose picture is the final record,
// lasts the same time at every rate: closingDelayFrames(R) frames to its end.
#pragma once

#include <cstdint>

#include "host/common/clip.hpp"

namespace exporter {

// Frames [first, end) of a video.
struct FrameRange {
  std::uint32_t first = 0;
  std::uint32_t end = 0;

  std::uint32_t count() const { return end - first; }
  bool empty() const { return end <= first; }
};

class FrameSchedule {
 public:
  // `clip` must hold at least one period; `framesPerSecond` is from 1 to 70.
  FrameSchedule(host::Clip clip, int framesPerSecond);

  int framesPerSecond() const { return framesPerSecond_; }
  std::uint32_t frameCount() const { return showFrames_ + holdFrames_; }
  // The video's length: frameCount() frames of 1 / framesPerSecond() s each.
  std::uint64_t lengthNs() const;

  // The frames that show `record` (show::kFinalRecord for the closing delay); empty when the
  // video does not show it.
  FrameRange framesOf(std::uint32_t record) const;
  // The record frame `frame` shows.
  std::uint32_t recordOf(std::uint32_t frame) const;
  // The last record the video shows: a run of the show may stop after it.
  std::uint32_t lastRecord() const;

 private:
  host::Clip clip_;
  int framesPerSecond_;
  std::uint32_t showEnd_;     // the end of the part's records before the closing delay
  std::uint32_t showFrames_;  // the frames of records before the final one
  std::uint32_t holdFrames_;  // the frames of the final record
};

}  // namespace exporter
