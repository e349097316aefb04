// The player: pause, step, seek, the closing delay and the end, the same under every host.
//
// The player runs the show (show::runShow) with itself attached to the show's retrace waits, and
// meets its host through a FrontEnd: at each wait it presents the picture through the front end,
// then sleeps to the retrace's deadline through it; the front end hands the user's input to the
// player's commands meanwhile. The player keeps the wall-clock rules (pacing.hpp): retrace k at
// start + floor(k * 1e9 / 70) ns, no catch-up, the even cadence on displays slower than 70 Hz.
//
// - Paused, the show stays inside one wait; a step forward lets it go on, a step back is a seek
//   back.
// - A seek forward lets the show run ahead without pictures or sleeps up to the record wanted. A
//   seek back stops the show from inside its wait (show::StopShow) and runs a fresh one ahead:
//   the show is deterministic, so the pictures are those it would have shown. A seek lands on
//   exactly the record asked for; the clock starts again from there.
// - The final record is held for the closing delay (show::kClosingDelayNs), which a pause stops
//   and a seek forward ends; then the show has ended. A front end that keeps the end state waits
//   there for a command (Space plays the show again, a seek back replays up to that record);
//   otherwise the run returns.
//
// Commands only change what the player will do: it acts on them when the front end's call
// returns. They are safe to call from the front end's input handling at any time.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "host/player/pacing.hpp"

namespace player {

enum class Phase { playing, closingDelay, ended };

// What the player is doing, as a front end shows it.
struct Status {
  std::uint32_t record = 0;  // the record the show is at; on screen unless seeking
  bool paused = false;       // paused by the user
  bool seeking = false;      // running ahead to `target`
  std::uint32_t target = 0;
  Phase phase = Phase::playing;
};

// Things a front end may want to tell the user about, each once when it happens.
enum class Event {
  held,     // paused with the picture of status.record on screen (once for each record held)
  paused,   // the user paused
  resumed,  // the user resumed
  seeked,   // a seek landed on status.record
  stepped,  // a step landed on status.record
  ended,    // the closing delay is over
};

class Player;

// What the player needs from its host. The player calls these on the thread that runs it.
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
  // Waits until `deadlineNs` as exactly as it can (the retrace's deadline), handing the user's
  // input to the player meanwhile; may return sooner after a command.
  virtual void sleepUntil(std::int64_t deadlineNs) = 0;
  // Waits for the user's input, at most until `deadlineNs` (kForever: no limit), handing it to
  // the player; returns after input that may have changed something, or at the deadline.
  virtual void waitForInput(std::int64_t deadlineNs) = 0;
  // Hands the input that has come in to the player without waiting (the show runs ahead).
  virtual void pollInput() = 0;
  // Whether the player waits in the end state for a command (true), or its run returns.
  virtual bool holdsTheEnd() const { return false; }
};

inline constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

// Where a run starts: the record, and whether it starts paused there.
struct Start {
  std::uint32_t record = 0;
  bool paused = false;
};

enum class Outcome { ended, quit };

class Player : private display::RetraceHost {
 public:
  Player(FrontEnd& frontEnd, const assets::DataFiles& files);

  // Plays from `start` until the show has ended (and, for a front end that keeps the end, until
  // the user quits) or the user quits.
  Outcome run(Start start = {});

  // Commands.
  void togglePause();
  void setPaused(bool paused);
  // Paused: moves `retraces` records forward (or back, when negative) and stays paused.
  void step(std::int64_t retraces);
  // Moves `retraces` records from where the player is (or where a seek under way lands).
  void seekBy(std::int64_t retraces);
  // Moves to `record` (clamped to the show: 0 to the final record). From the closing delay, the
  // final record or beyond ends the delay.
  void seekTo(std::int64_t record);
  // Holds the show without it counting as the user's pause (a hidden page).
  void setHeld(bool held);
  // The front end lost what it showed: the current picture is presented again.
  void redraw() { redraw_ = true; }
  void quit() { quit_ = true; }

  Status status() const;
  // The picture on screen, while the show is inside a wait and not running ahead; else null.
  const display::RetraceView* currentView() const;
  // The wall-clock record of the run (deadline errors, missed retraces).
  const RetraceClock& clock() const { return clock_; }

 private:
  enum class Move { none, seek, step };

  void retraceStarts(const display::RetraceView& view) override;
  void closingDelayStarts(const display::RetraceView& view) override;

  bool pausedNow() const { return paused_ || held_; }
  std::int64_t landingRecord() const;
  void moveTo(std::int64_t record, Move move);
  void land();
  void presentCurrent(bool force);
  void runAhead();
  void holdPaused();
  // After each call to the front end: acts on what the commands asked for. Inside a show's wait
  // a quit or a restart stops the show (show::StopShow).
  void afterInput(bool insideWait);
  void emit(Event e);

  FrontEnd& front_;
  const assets::DataFiles& files_;
  RetraceClock clock_{0};
  const display::RetraceView* view_ = nullptr;
  std::int64_t current_ = 0;
  std::int64_t target_ = -1;  // the record a seek runs ahead to, or -1
  std::optional<std::int64_t> restartFrom_;
  Move move_ = Move::none;  // what brought the seek under way
  Phase phase_ = Phase::playing;
  bool paused_ = false;
  bool held_ = false;
  bool quit_ = false;
  bool redraw_ = false;
  bool endDelay_ = false;
  std::int64_t lastPollNs_ = 0;
  std::int64_t announced_ = -1;
  bool presentedOnce_ = false;
  std::array<std::uint8_t, display::kPictureBytes> lastPicture_{};
  std::array<std::uint8_t, display::kDacBytes> lastDac_{};
  std::vector<Event> events_;
};

}  // namespace player
