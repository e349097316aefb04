#include "host/player/driver.hpp"

namespace player {

Outcome drive(Player& player, FrontEnd& front) {
  for (;;) {
    if (player.quitting()) return Outcome::quit;
    player.setRefreshHz(front.refreshHz());
    const Frame frame = player.tick(front.nowNs());
    const std::uint64_t before = player.commands();
    // The picture first, then what happened: a front end that says "paused at" has it on screen.
    if (frame.view != nullptr) front.present(*frame.view, frame.status, frame.changed);
    for (const Notice& n : player.takeNotices()) front.notify(n.event, n.status);
    if (player.quitting()) return Outcome::quit;
    if (frame.status.phase == Phase::ended && !front.holdsTheEnd()) return Outcome::ended;
    front.pollInput();
    if (player.quitting()) return Outcome::quit;
    if (player.commands() != before) continue;  // a command: the next tick carries it out
    if (frame.onTheClock)
      front.sleepUntil(frame.wakeNs);
    else
      front.waitForInput(frame.wakeNs);
  }
}

}  // namespace player
