// The on-screen display's state, the same in both editions: the message shown, how long it stays
// and how it fades, whether the key help is up, and when the notice about flashing is shown. The
// window draws it over the picture (present::Overlay), the page in its own elements; neither keeps
// a timing of its own.
//
// A message stays kMessageNs while playing, then fades out over kFadeNs; while the show holds its
// picture (paused, or at the end) it stays. The notice about flashing at the start stays
// kFlashingNoticeNs. With the key help up, the whole display is drawn fully.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/player/player.hpp"

namespace player {

inline constexpr std::int64_t kMessageNs = 1'500'000'000;
inline constexpr std::int64_t kFadeNs = 500'000'000;
inline constexpr std::int64_t kFlashingNoticeNs = 6'000'000'000;
// While a message fades, the display changes this often.
inline constexpr std::int64_t kFadeStepNs = 1'000'000'000 / 60;

// Whether the notice about flashing is shown for a show that starts at `record`: while the title
// card's flashing is still to come.
bool flashingNoticeShows(std::uint32_t startRecord);

class OnScreenDisplay {
 public:
  // What to draw at a moment.
  struct State {
    std::string message;                // empty: none
    int messageOpacity256 = 0;          // the message's own, 0 when it has faded
    int opacity256 = 0;                 // the whole display's: full while the help is up
    bool help = false;                  // the key help is up
    std::int64_t changesNs = kForever;  // when this changes next without a command

    bool visible() const { return opacity256 > 0 && (!message.empty() || help); }
    bool operator==(const State&) const = default;
  };

  // Shows `message` from `nowNs`, for `forNs` while playing; an empty one changes nothing.
  void say(const std::string& message, std::int64_t nowNs, std::int64_t forNs = kMessageNs);
  void toggleHelp() { help_ = !help_; }
  // Takes the help down; false when it was not up.
  bool dismissHelp();
  bool helpShown() const { return help_; }

  // The display at `nowNs`; `holding`: the show holds its picture (paused, at the end), so the
  // message stays. A message that has faded is dropped.
  State at(std::int64_t nowNs, bool holding);

 private:
  std::string message_;
  std::int64_t atNs_ = 0;
  std::int64_t forNs_ = 0;
  bool help_ = false;
};

}  // namespace player
