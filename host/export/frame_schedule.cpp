#include "host/export/frame_schedule.hpp"

#include <algorithm>

#include "host/player/pacing.hpp"

namespace exporter {
namespace {

constexpr std::uint32_t kRate = show::kRetracesPerSecond;

// `periods` of 1/70 s in frames at `fps`, to the nearest frame (a half up).
std::uint32_t nearestFrames(std::uint32_t periods, int fps) {
  return std::uint32_t((std::uint64_t{periods} * std::uint32_t(fps) + kRate / 2) / kRate);
}

}  // namespace

FrameSchedule::FrameSchedule(host::Clip clip, int framesPerSecond)
    : clip_(clip), framesPerSecond_(framesPerSecond) {
  showEnd_ = std::min(clip.toPeriod, show::kShowRetraces);
  showFrames_ =
      clip.fromPeriod < showEnd_
          ? std::uint32_t(player::refreshesDuring(showEnd_ - clip.fromPeriod, framesPerSecond))
          : 0;
  holdFrames_ = 0;
  if (clip.toPeriod > show::kShowRetraces) {
    const std::uint32_t holdFrom = std::max(clip.fromPeriod, show::kShowRetraces);
    if (clip.toPeriod == host::kShowPeriods) {
      // To the end: the closing delay's own length at this rate, less what the part leaves out.
      const std::uint32_t whole = show::closingDelayFrames(std::uint32_t(framesPerSecond));
      const std::uint32_t skipped = nearestFrames(holdFrom - show::kShowRetraces, framesPerSecond);
      holdFrames_ = whole > skipped ? whole - skipped : 0;
    } else {
      holdFrames_ = nearestFrames(clip.toPeriod - holdFrom, framesPerSecond);
    }
    // A part that reaches into the closing delay shows its picture at least once.
    holdFrames_ = std::max(holdFrames_, 1U);
  }
}

std::uint64_t FrameSchedule::lengthNs() const {
  return std::uint64_t{frameCount()} * 1'000'000'000ULL / std::uint64_t(framesPerSecond_);
}

FrameRange FrameSchedule::framesOf(std::uint32_t record) const {
  if (record >= show::kFinalRecord) {
    if (holdFrames_ == 0) return {};
    return {showFrames_, showFrames_ + holdFrames_};
  }
  if (record < clip_.fromPeriod || record >= showEnd_) return {};
  const std::int64_t slot = record - clip_.fromPeriod;
  return {std::uint32_t(player::refreshesDuring(slot, framesPerSecond_)),
          std::uint32_t(player::refreshesDuring(slot + 1, framesPerSecond_))};
}

std::uint32_t FrameSchedule::recordOf(std::uint32_t frame) const {
  if (frame >= showFrames_) return show::kFinalRecord;
  return clip_.fromPeriod + std::uint32_t(player::slotShownBy(frame, framesPerSecond_));
}

std::uint32_t FrameSchedule::lastRecord() const {
  return holdFrames_ > 0 ? show::kFinalRecord : recordOf(showFrames_ - 1);
}

}  // namespace exporter
