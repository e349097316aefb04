// Driving the player from a front end that owns a thread of its own (the window, the tests): the
// loop of ticks, pictures and waits. The page drives the player from the browser's timers instead
// and does not use this.
//
// Each turn: a tick at the front end's time, the picture presented, the events told, the input
// that has come in handed to the player; then, if no command came, a wait: to the next record's
// deadline as exactly as the front end can (sleepUntil), or for input until the player's next
// time (waitForInput: the closing delay, a record the store does not have yet, paused, the end).
#pragma once

#include <cstdint>

#include "host/player/player.hpp"

namespace player {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The front end's clock, in nanoseconds.
  virtual std::int64_t nowNs() = 0;
  // The display's refresh rate (0: unknown, or 70 Hz or more: every picture is shown).
  virtual int refreshHz() const { return 0; }
  // Shows the picture of `view`, the record status.record. `changed` is false when the picture
  // and colours are those last presented (nothing to draw, though the record is a new one). The
  // view stays valid until the next call to the front end.
  virtual void present(const display::RetraceView& view, const Status& status, bool changed) = 0;
  virtual void notify(Event event, const Status& status) {
    (void)event;
    (void)status;
  }
  // Waits until `deadlineNs` as exactly as it can (a record's deadline).
  virtual void sleepUntil(std::int64_t deadlineNs) = 0;
  // Waits for the user's input, at most until `deadlineNs` (kForever: no limit), handing it to
  // the player; returns after input that may have changed something, or at the deadline.
  virtual void waitForInput(std::int64_t deadlineNs) = 0;
  // Hands the input that has come in to the player without waiting.
  virtual void pollInput() = 0;
  // Whether the player waits in the end state for a command (true), or the drive returns.
  virtual bool holdsTheEnd() const { return false; }
};

enum class Outcome { ended, quit };

// Plays until the show has ended (and, for a front end that keeps the end, until the user quits)
// or the user quits.
Outcome drive(Player& player, FrontEnd& front);

}  // namespace player
