// The player: pause, step, seek, speed, playing backwards, a loop, the closing delay and the end,
// the same under every host.
//
// The player is a plain state machine over the record store (host/records/) and a clock its front
// end drives. It never runs the show and never waits: the store is filled by a producer meanwhile
// (a thread in the window, a Web Worker on the page), and the front end calls tick(nowNs) when it
// can, at the latest at the time the previous tick asked for (Frame::wakeNs), shows the picture
// the tick hands it, and hands the user's commands to the player in between. A front end that owns
// a thread of its own can let player::drive (driver.hpp) do that loop; the page calls tick from
// its own timers.
//
// The show's own clock. Record k of a stretch of playing that started at record a at wall time t
// is due at t + floor((k - a) * 1e9 / 70 / speed) ns (backwards: record a - (k - a)), computed
// from k each time, so no rounding piles up; at every speed the picture shown is the record due.
// A tick that comes late shows the record due then: nothing is caught up, nothing is shown twice.
// On a display slower than 70 Hz, at normal speed, the pictures shown are spread evenly
// (pacing.hpp: pictureShown).
//
// - Paused (or held, for a hidden page), the picture stays; a step moves by records and stays
//   paused. Resuming shows the next record at once, then goes on on the clock from there.
// - A seek lands on exactly the record asked for at the next tick, and the clock starts again
//   there. A record not yet in the store is waited for (status.seeking, Frame::waiting); the
//   store comes at many times real time, so that is brief.
// - Playing backwards (while a key is held) goes back on the same clock at the same speed, and
//   stops at record 0; letting go plays on forwards.
// - A loop (`l`: start, then end, then clear; or one scene) brings playing forwards from the
//   loop's last record back to its first, and playing backwards the other way.
// - The final record is held for the closing delay (show::kClosingDelayNs on the show's clock, so
//   longer at slow speeds), which a pause stops; then the show has ended. A front end that keeps
//   the end state waits there for a command (Space plays the show again, a seek back goes there);
//   otherwise it stops.
//
// One clock for the whole show (Status::clockNs, 0 to show::kShowLengthNs, 1:08.09): record k's
// time (clockOf), then, from the final record's 60.4 s, the time of the closing delay gone by, so
// that the time runs on through the delay and the end is the show's whole length. Seeks by time
// (seekByClock, seekToClock: the arrows, the digits, a bar) move on this clock: a moment in the
// closing delay lands on the final record with that much of the delay gone, and a moment at or
// past the end ends the show.
//
// Commands only note what the player is to do; the next tick carries it out. They may be given at
// any time between ticks (on the front end's thread).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "display/vga.hpp"
#include "host/player/pacing.hpp"
#include "host/records/store.hpp"
#include "show/timeline.hpp"

namespace player {

inline constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

enum class Phase { playing, closingDelay, ended };

// Playback speeds, in eighths of normal: 1/8x, 1/4x, 1/2x, 3/4x, 1x, 1.25x, 1.5x, 2x, 3x, 4x.
inline constexpr std::array<int, 10> kSpeedsEighths = {1, 2, 4, 6, 8, 10, 12, 16, 24, 32};
inline constexpr int kNormalSpeed = 8;

// A loop: records first .. last, both shown; last < 0 while only its start is set.
struct Loop {
  std::int64_t first = -1;  // -1: no loop
  std::int64_t last = -1;
  bool set() const { return first >= 0 && last >= 0; }
  bool operator==(const Loop&) const = default;
};

// What the player is doing, as a front end shows it.
struct Status {
  std::uint32_t record = 0;  // the record on screen
  bool paused = false;       // paused by the user
  bool seeking = false;      // waiting for `target` to come into the store
  std::uint32_t target = 0;  // where the player is, or lands
  Phase phase = Phase::playing;
  int speedEighths = kNormalSpeed;
  bool backwards = false;  // playing backwards (the key is held)
  Loop loop;
  // Where the show is on its one clock: the time of the record on screen, or in the closing delay
  // 60.4 s and the delay gone by, or at the end the show's length.
  std::int64_t clockNs = 0;
};

// The show's clock: its length (68.089557 s) and where the closing delay starts (60.4 s).
inline constexpr auto kClockLengthNs = static_cast<std::int64_t>(show::kShowLengthNs);
inline constexpr auto kClosingDelayStartNs = static_cast<std::int64_t>(show::kClosingDelayStartNs);
// The time of record `record` on the clock: the first nanosecond of its 1/70 s (rounded up, so
// that recordAtClock(clockOf(k)) is k again, and clockOf(k) + clockOf(n) lands on k + n).
constexpr std::int64_t clockOf(std::int64_t record) {
  const std::int64_t periodsNs = record * 1'000'000'000LL;
  const std::int64_t r = show::kRetracesPerSecond;
  return periodsNs >= 0 ? (periodsNs + r - 1) / r : -(-periodsNs / r);
}
// The record up at `ns` on the clock: its retrace's, and the final record from 60.4 s on.
constexpr std::int64_t recordAtClock(std::int64_t ns) {
  if (ns <= 0) return 0;
  if (ns >= kClosingDelayStartNs) return show::kFinalRecord;
  return ns * show::kRetracesPerSecond / 1'000'000'000LL;
}

// Things a front end may want to tell the user about, each once when it happens.
enum class Event {
  held,       // paused with the picture of status.record on screen (once for each record held)
  paused,     // the user paused
  resumed,    // the user resumed
  seeked,     // a seek landed on status.record
  stepped,    // a step landed on status.record
  ended,      // the closing delay is over
  speed,      // the speed changed (status.speedEighths)
  loop,       // the loop changed (status.loop)
  direction,  // playing backwards began or ended (status.backwards)
};

// An event with the player's status as it was then.
struct Notice {
  Event event;
  Status status;
};

// What a tick says to show.
struct Frame {
  // The picture to present now, record status.record; null when the one on screen stays. It stays
  // valid until the next tick.
  const display::RetraceView* view = nullptr;
  // The picture or the colours differ from those handed out before (or a redraw was asked for).
  bool changed = false;
  Status status;
  // When the next tick has something to do: a record's deadline (onTheClock: worth sleeping to
  // exactly), the end of the closing delay, a short retry while a record is not in the store yet
  // (waiting); kForever while paused or in the end state, until a command. A tick sooner is
  // harmless.
  std::int64_t wakeNs = kForever;
  bool onTheClock = false;
  bool waiting = false;
};

// Where a run starts: the record, and whether it starts paused there.
struct Start {
  std::uint32_t record = 0;
  bool paused = false;
};

class Player {
 public:
  // Plays `store`'s records from `start`, the clock starting at the first tick. `refreshHz`: the
  // display's refresh rate (0: unknown, or 70 Hz or more: every picture is shown).
  explicit Player(const records::Store& store, Start start = {}, int refreshHz = 0);

  // Moves the player to `nowNs` on the front end's clock and says what to show.
  Frame tick(std::int64_t nowNs);
  // The events since the last call, in order.
  std::vector<Notice> takeNotices();

  // Commands.
  void togglePause();
  void setPaused(bool paused);
  // Paused: moves `records` records forward (or back, when negative) and stays paused.
  void step(std::int64_t records);
  // Moves `records` records' time on the show's clock from where the player is (or where a seek
  // under way lands): seekByClock(clockOf(records)).
  void seekBy(std::int64_t records);
  // Moves `ns` on the show's clock from where the player is (or lands); into the closing delay,
  // and past its end to the end.
  void seekByClock(std::int64_t ns);
  // Moves to `ns` on the show's clock (clamped to 0 .. kClockLengthNs).
  void seekToClock(std::int64_t ns);
  // Moves to `record` (clamped to the show: 0 to the final record). From the closing delay, the
  // final record or beyond ends the delay.
  void seekTo(std::int64_t record);
  // Holds the show without it counting as the user's pause (a hidden page).
  void setHeld(bool held);
  // Speeds from kSpeedsEighths: one step slower or faster (clamped), or normal.
  void slower();
  void faster();
  void normalSpeed();
  void setSpeedEighths(int eighths);  // the nearest of kSpeedsEighths
  // Plays backwards while `held` (the key is down); a pause or a seek does not clear it.
  void setBackwards(bool held);
  // The `l` key: sets the loop's start here, then its end here, then clears it.
  void cycleLoop();
  // Loops the scene (or pause) that holds the record on screen; again, clears the loop.
  void loopStep();
  void clearLoop();
  void setRefreshHz(int hz) { refreshHz_ = hz; }
  // Records from `end` on are waited for as records not in the store yet are (the page, while
  // reduced flashing is on and the count of the flashes has not settled them yet); the record on
  // screen too, when it lies past `end`: it is shown again once it can be.
  void setReadableEnd(std::uint32_t end);
  // The front end lost what it showed: the next tick presents the picture again.
  void redraw() {
    redraw_ = true;
    ++commands_;
  }
  // The front end is to stop (player::drive returns); the player itself does nothing more.
  void quit() {
    quit_ = true;
    ++commands_;
  }
  bool quitting() const { return quit_; }
  // How many commands have been given: a front end that sees it change ticks again at once.
  std::uint64_t commands() const { return commands_; }

  Status status() const;
  // The picture on screen, once one has been handed out; else null.
  const display::RetraceView* currentView() const;
  // The wall-clock record of the run: how late the ticks on the clock came, the records missed.
  PacingSummary pacing() const;

 private:
  enum class Move { none, seek, step };

  void moveTo(std::int64_t record, Move move);
  void moveToClock(std::int64_t ns, Move move);
  // Where the player is, or lands, on the show's clock.
  std::int64_t positionNs() const;
  // The closing delay gone by at `nowNs`, on the show's clock (at most all of it).
  std::int64_t delayGoneNs(std::int64_t nowNs) const;
  // The same, had the delay run on since delayAtNs_.
  std::int64_t delayRunOnNs(std::int64_t nowNs) const;
  // The wall time at which the closing delay runs out, playing.
  std::int64_t delayEndNs() const;
  void endTheShow(Frame& f);
  void startClock(std::int64_t nowNs, std::int64_t record);
  std::int64_t dueOffset(std::int64_t nowNs) const;
  std::int64_t offsetNs(std::int64_t records) const;
  bool pausedNow() const { return paused_ || held_; }
  bool show(std::int64_t record, bool force, Frame& frame);
  void emit(Event e);

  const records::Store& store_;
  records::Cursor cursor_;
  int refreshHz_ = 0;
  std::uint32_t readableEnd_ = ~std::uint32_t{0};

  std::int64_t current_ = -1;      // the record on screen; -1 before the first
  std::int64_t target_ = -1;       // the record to land on at the next tick that can, or -1
  std::int64_t targetGoneNs_ = 0;  // landing on the final record: the closing delay gone by then
  Move move_ = Move::none;
  bool waiting_ = false;  // a tick found target_ not in the store yet
  Phase phase_ = Phase::playing;
  bool paused_ = false;
  bool held_ = false;
  bool quit_ = false;
  bool redraw_ = false;
  bool endDelay_ = false;
  bool wasPaused_ = false;     // paused (or held) at the last tick
  bool clockChanged_ = false;  // the speed or the direction changed since the last tick
  int speed_ = kNormalSpeed;
  bool backwards_ = false;
  Loop loop_;

  // The clock: record anchorRecord_ was due at anchorNs_, and playing went on from there in the
  // direction and at the speed of now (both changes start the clock again).
  std::int64_t anchorNs_ = 0;
  std::int64_t anchorRecord_ = 0;
  // The closing delay: delayGone_ of it (on the show's clock) had gone by at wall time delayAtNs_,
  // and, playing, it runs on from there at delaySpeed_.
  std::int64_t delayGone_ = 0;
  std::int64_t delayAtNs_ = 0;
  int delaySpeed_ = kNormalSpeed;
  std::int64_t nowNs_ = 0;        // the time of the latest tick
  std::int64_t lastWakeNs_ = -1;  // the deadline the last frame asked for, or -1
  std::int64_t announced_ = -1;

  std::optional<display::RetraceView> view_;  // of the record on screen
  std::int64_t handedOn_ = -1;                // the record of the picture handed on last, or -1
  std::vector<Notice> notices_;
  std::vector<std::int64_t> lateNs_;
  std::uint64_t missed_ = 0;
  std::uint64_t waits_ = 0;
  std::uint64_t commands_ = 0;
};

}  // namespace player
