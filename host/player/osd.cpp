/*
 * Keeps one message and the help flag, and works out from the time handed in what to draw. say()
 * starts a message; at() derives its opacity and the next moment to redraw, and drops it once
 * faded.
 */
#include "host/player/osd.hpp"

#include <algorithm>

#include "show/timeline.hpp"

namespace player {

bool flashingNoticeShows(std::uint32_t startRecord) {
  return startRecord < show::sceneByKey("title")->endRecord();
}

void OnScreenDisplay::say(const std::string& message, std::int64_t nowNs, std::int64_t forNs) {
  if (message.empty()) return;
  message_ = message;
  atNs_ = nowNs;
  forNs_ = forNs;
}

bool OnScreenDisplay::dismissHelp() {
  const bool was = help_;
  help_ = false;
  return was;
}

OnScreenDisplay::State OnScreenDisplay::at(std::int64_t nowNs, bool holding) {
  State s;
  s.help = help_;
  if (!message_.empty()) {
    const std::int64_t age = nowNs - atNs_;
    // Holding does not move atNs_, so a message past its time vanishes at the first call that no
    // longer holds.
    if (holding) {
      s.messageOpacity256 = 256;
    } else if (age < forNs_) {
      s.messageOpacity256 = 256;
      s.changesNs = atNs_ + forNs_;
    } else if (age < forNs_ + kFadeNs) {
      // Halfway through the 500 ms fade, at 250 ms, this gives 256 - 128 = 128.
      s.messageOpacity256 = static_cast<int>(256 - (age - forNs_) * 256 / kFadeNs);
      s.changesNs = std::min(nowNs + kFadeStepNs, atNs_ + forNs_ + kFadeNs);
    } else {
      message_.clear();
    }
    s.message = message_;
  }
  s.opacity256 = help_ ? 256 : s.messageOpacity256;
  return s;
}

}  // namespace player
