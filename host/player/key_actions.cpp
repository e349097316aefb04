// What a key's action does to the player. Apart from the key map itself, so that what only lists
// or looks up keys (the option parser's help, the manual page) does not need the player.
#include "host/player/keymap.hpp"
#include "show/timeline.hpp"

namespace player {

bool perform(Player& p, Action action, int digit) {
  const std::int64_t at = p.status().target;  // where the player is, or lands
  switch (action) {
    case Action::togglePause:
      p.togglePause();
      return true;
    case Action::stepForward:
    case Action::stepBack:
      p.setPaused(true);
      p.step(action == Action::stepForward ? 1 : -1);
      return true;
    case Action::seekForward:
      p.seekBy(kSeekRetraces);
      return true;
    case Action::seekBack:
      p.seekBy(-kSeekRetraces);
      return true;
    case Action::tenForward:
      p.seekBy(kTenSecondRetraces);
      return true;
    case Action::tenBack:
      p.seekBy(-kTenSecondRetraces);
      return true;
    case Action::minuteForward:
      p.seekBy(kMinuteRetraces);
      return true;
    case Action::minuteBack:
      p.seekBy(-kMinuteRetraces);
      return true;
    case Action::nextScene:
      p.seekTo(sceneStartAfter(at));
      return true;
    case Action::previousScene:
      p.seekTo(sceneStartBefore(at));
      return true;
    case Action::toStart:
      p.seekTo(0);
      return true;
    case Action::toEnd:
      p.seekTo(show::kFinalRecord);
      return true;
    case Action::toTenth:
      p.seekToClock(tenthOfTheShow(digit));
      return true;
    case Action::slower:
      p.slower();
      return true;
    case Action::faster:
      p.faster();
      return true;
    case Action::normalSpeed:
      p.normalSpeed();
      return true;
    case Action::playBackwards:
      p.setBackwards(true);
      return true;
    case Action::cycleLoop:
      p.cycleLoop();
      return true;
    case Action::loopScene:
      p.loopStep();
      return true;
    default:
      return false;
  }
}

}  // namespace player
