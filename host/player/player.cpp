#include "host/player/player.hpp"

#include <algorithm>
#include <cstdlib>

#include "show/timeline.hpp"

namespace player {
namespace {

constexpr std::int64_t kFinalRecord = show::kFinalRecord;
constexpr auto kClosingDelayNs = static_cast<std::int64_t>(show::kClosingDelayNs);
// How soon a tick looks again for a record that is not in the store yet.
constexpr std::int64_t kStoreRetryNs = 1'000'000;

}  // namespace

Player::Player(const records::Store& store, Start start, int refreshHz)
    : store_(store), cursor_(store), refreshHz_(refreshHz) {
  target_ = std::min<std::int64_t>(start.record, kFinalRecord);
  paused_ = start.paused;
  wasPaused_ = paused_;
}

Status Player::status() const {
  Status s;
  s.record = static_cast<std::uint32_t>(std::max<std::int64_t>(current_, 0));
  s.paused = paused_;
  s.seeking = target_ >= 0 && waiting_;
  s.target = static_cast<std::uint32_t>(target_ >= 0 ? target_ : s.record);
  s.phase = phase_;
  s.speedEighths = speed_;
  s.backwards = backwards_;
  s.loop = loop_;
  if (phase_ == Phase::ended)
    s.clockNs = kClockLengthNs;
  else if (phase_ == Phase::closingDelay && current_ >= kFinalRecord)
    s.clockNs = kClosingDelayStartNs + delayGoneNs(nowNs_);
  else
    s.clockNs = clockOf(s.record);
  return s;
}

std::int64_t Player::positionNs() const {
  if (target_ >= 0) return clockOf(target_) + (target_ >= kFinalRecord ? targetGoneNs_ : 0);
  return status().clockNs;
}

std::int64_t Player::delayGoneNs(std::int64_t nowNs) const {
  // Between ticks the delay runs as the last tick left it.
  if (wasPaused_) return delayGone_;
  return delayRunOnNs(nowNs);
}

std::int64_t Player::delayRunOnNs(std::int64_t nowNs) const {
  const std::int64_t ranNs = std::max<std::int64_t>(0, nowNs - delayAtNs_);
  return std::min(kClosingDelayNs, delayGone_ + ranNs * delaySpeed_ / kNormalSpeed);
}

std::int64_t Player::delayEndNs() const {
  return delayAtNs_ + (kClosingDelayNs - delayGone_) * kNormalSpeed / delaySpeed_;
}

const display::RetraceView* Player::currentView() const {
  return view_ ? &*view_ : nullptr;
}

std::vector<Notice> Player::takeNotices() {
  std::vector<Notice> n = std::move(notices_);
  notices_.clear();
  return n;
}

void Player::emit(Event e) {
  notices_.push_back({e, status()});
}

PacingSummary Player::pacing() const {
  PacingSummary s;
  s.waits = waits_;
  s.missed = missed_;
  s.p50Ns = percentile(lateNs_, 0.50);
  s.p99Ns = percentile(lateNs_, 0.99);
  s.maxNs = lateNs_.empty() ? 0 : *std::max_element(lateNs_.begin(), lateNs_.end());
  return s;
}

// Commands.

void Player::togglePause() {
  setPaused(phase_ == Phase::ended ? false : !paused_);
}

void Player::setPaused(bool paused) {
  ++commands_;
  if (phase_ == Phase::ended) {
    // Playing from the end plays the show again.
    if (!paused) moveTo(0, Move::none);
    paused_ = paused;
    return;
  }
  if (paused == paused_) return;
  paused_ = paused;
  announced_ = -1;
  emit(paused ? Event::paused : Event::resumed);
}

void Player::setHeld(bool held) {
  ++commands_;
  held_ = held;
}

void Player::step(std::int64_t records) {
  if (!paused_ || records == 0) return;
  moveTo(status().target + records, Move::step);
}

void Player::seekBy(std::int64_t records) {
  seekByClock(clockOf(records));
}

void Player::seekByClock(std::int64_t ns) {
  moveToClock(positionNs() + ns, Move::seek);
}

void Player::seekToClock(std::int64_t ns) {
  moveToClock(ns, Move::seek);
}

void Player::seekTo(std::int64_t record) {
  moveTo(record, Move::seek);
}

void Player::moveToClock(std::int64_t ns, Move move) {
  ns = std::clamp<std::int64_t>(ns, 0, kClockLengthNs);
  if (ns < kClosingDelayStartNs) {
    moveTo(recordAtClock(ns), move);
    return;
  }
  ++commands_;
  if (ns >= kClockLengthNs) {
    // The end: from the closing delay it ends at once; from the end nothing changes.
    if (phase_ == Phase::ended) return;
    if (phase_ == Phase::closingDelay && target_ < 0) {
      endDelay_ = true;
      return;
    }
  }
  target_ = kFinalRecord;
  targetGoneNs_ = ns - kClosingDelayStartNs;
  move_ = move;
}

void Player::moveTo(std::int64_t record, Move move) {
  ++commands_;
  record = std::clamp<std::int64_t>(record, 0, kFinalRecord);
  if (phase_ == Phase::closingDelay && target_ < 0 && record >= kFinalRecord) {
    endDelay_ = true;
    return;
  }
  if (phase_ == Phase::ended && record >= kFinalRecord) return;
  target_ = record;
  targetGoneNs_ = 0;
  move_ = move;
}

void Player::slower() {
  const auto it = std::find(kSpeedsEighths.begin(), kSpeedsEighths.end(), speed_);
  if (it != kSpeedsEighths.begin()) setSpeedEighths(*(it - 1));
}

void Player::faster() {
  const auto it = std::find(kSpeedsEighths.begin(), kSpeedsEighths.end(), speed_);
  if (it + 1 < kSpeedsEighths.end()) setSpeedEighths(*(it + 1));
}

void Player::normalSpeed() {
  setSpeedEighths(kNormalSpeed);
}

void Player::setSpeedEighths(int eighths) {
  ++commands_;
  int nearest = kSpeedsEighths.front();
  for (const int s : kSpeedsEighths)
    if (std::abs(s - eighths) < std::abs(nearest - eighths)) nearest = s;
  if (nearest == speed_) return;
  speed_ = nearest;
  clockChanged_ = true;
  emit(Event::speed);
}

void Player::setBackwards(bool held) {
  ++commands_;
  if (held == backwards_) return;
  backwards_ = held;
  clockChanged_ = true;
  emit(Event::direction);
}

void Player::cycleLoop() {
  ++commands_;
  const std::int64_t here = status().target;
  if (loop_.first < 0) {
    loop_ = {here, -1};
  } else if (loop_.last < 0) {
    // Either way round: the loop runs from the earlier record to the later.
    loop_ = {std::min(loop_.first, here), std::max(loop_.first, here)};
  } else {
    loop_ = {};
  }
  emit(Event::loop);
}

void Player::loopStep() {
  ++commands_;
  const show::Step* step = show::stepAt(status().target);
  const Loop scene =
      step == nullptr ? Loop{kFinalRecord, kFinalRecord}
                      : Loop{step->firstRecord, static_cast<std::int64_t>(step->endRecord()) - 1};
  loop_ = loop_ == scene ? Loop{} : scene;
  emit(Event::loop);
}

void Player::setReadableEnd(std::uint32_t end) {
  readableEnd_ = end;
  if (target_ < 0 && current_ >= static_cast<std::int64_t>(end)) {
    target_ = current_;
    move_ = Move::none;
  }
}

void Player::clearLoop() {
  ++commands_;
  if (loop_ == Loop{}) return;
  loop_ = {};
  emit(Event::loop);
}

void Player::endTheShow(Frame& f) {
  endDelay_ = false;
  phase_ = Phase::ended;
  emit(Event::ended);
  f.status = status();
}

// The clock.

std::int64_t Player::offsetNs(std::int64_t records) const {
  // records * 1e9 / 70 / (speed / 8), rounded down.
  return records * (8 * kSecondNs) / (kRetracesPerSecond * speed_);
}

std::int64_t Player::dueOffset(std::int64_t nowNs) const {
  // The largest n whose offsetNs(n) is at most nowNs - anchorNs_.
  const std::int64_t d = nowNs - anchorNs_;
  if (d < 0) return 0;
  return ((d + 1) * kRetracesPerSecond * speed_ - 1) / (8 * kSecondNs);
}

void Player::startClock(std::int64_t nowNs, std::int64_t record) {
  anchorNs_ = nowNs;
  anchorRecord_ = record;
  lastWakeNs_ = -1;
  clockChanged_ = false;
}

bool Player::show(std::int64_t record, bool force, Frame& frame) {
  if (record >= readableEnd_ || !cursor_.moveTo(static_cast<std::uint32_t>(record))) return false;
  current_ = record;
  view_.emplace(cursor_.view());
  // The picture changed unless the store knows the record handed on last to be the same (a
  // record it cannot vouch for counts as changed: at worst an equal picture is drawn again).
  const bool changed = handedOn_ < 0 || !store_.knownSame(static_cast<std::uint32_t>(handedOn_),
                                                          static_cast<std::uint32_t>(record));
  handedOn_ = record;
  frame.view = &*view_;
  frame.changed = changed || force;
  return true;
}

Frame Player::tick(std::int64_t nowNs) {
  Frame f;
  nowNs_ = nowNs;
  bool force = redraw_;
  redraw_ = false;
  const bool pausedNow = paused_ || held_;
  const bool resumed = wasPaused_ && !pausedNow;
  const bool pausing = !wasPaused_ && pausedNow;
  wasPaused_ = pausedNow;

  // The closing delay stops while paused, and a change of speed goes on from where it is.
  if (phase_ == Phase::closingDelay) {
    const bool wasRunning = !pausedNow && !resumed;
    if ((wasRunning && clockChanged_) || pausing) {
      delayGone_ = delayRunOnNs(nowNs);
      delayAtNs_ = nowNs;
    }
    if (resumed) delayAtNs_ = nowNs;
    delaySpeed_ = speed_;
    clockChanged_ = false;
  }

  // A move (the start, a seek, a step, a record the store did not have yet) lands first.
  if (target_ >= 0) {
    if (!show(target_, true, f)) {
      if (force && view_) {
        f.view = &*view_;
        f.changed = true;
      }
      waiting_ = true;
      f.status = status();
      f.wakeNs = nowNs + kStoreRetryNs;
      f.waiting = true;
      return f;
    }
    target_ = -1;
    waiting_ = false;
    endDelay_ = false;
    announced_ = -1;
    if (current_ >= kFinalRecord && !backwards_) {
      // Into the closing delay, with as much of it gone as the moment sought says (a seek to the
      // show's end ends it at once).
      phase_ = Phase::closingDelay;
      delayGone_ = std::min(targetGoneNs_, kClosingDelayNs);
      delayAtNs_ = nowNs;
      delaySpeed_ = speed_;
      if (delayGone_ >= kClosingDelayNs) endDelay_ = true;
    } else {
      phase_ = Phase::playing;
    }
    targetGoneNs_ = 0;
    startClock(nowNs, current_);
    force = false;
    // Told with the phase and the clock where it landed.
    if (move_ == Move::seek) emit(Event::seeked);
    if (move_ == Move::step) emit(Event::stepped);
    move_ = Move::none;
  } else if (force && view_) {
    f.view = &*view_;
    f.changed = true;
  }

  // A seek or step forward from the closing delay ends it at once, paused or not.
  if (phase_ == Phase::closingDelay && endDelay_) {
    endTheShow(f);
    return f;
  }

  if (phase_ == Phase::ended) {
    if (backwards_ && !pausedNow) {
      // Playing backwards from the end.
      phase_ = Phase::playing;
      startClock(nowNs, kFinalRecord);
    } else {
      f.status = status();
      return f;
    }
  }

  if (pausedNow) {
    if (announced_ != current_) {
      emit(Event::held);
      announced_ = current_;
    }
    f.status = status();
    return f;
  }

  if (phase_ == Phase::closingDelay) {
    if (backwards_) {
      phase_ = Phase::playing;
      startClock(nowNs, current_);
    } else {
      const std::int64_t endNs = delayEndNs();
      if (nowNs >= endNs) {
        endTheShow(f);
        return f;
      }
      // The clock runs on through the delay: a tick each retrace period, so that a time or a bar
      // on screen moves on, and one at its very end.
      f.status = status();
      f.wakeNs = std::min(endNs, nowNs + retraceOffsetNs(1));
      return f;
    }
  }

  // Playing: the record due now on the show's clock.
  if (resumed) {
    // The next record comes at once, then the clock goes on from it.
    const std::int64_t next = current_ + (backwards_ ? -1 : 1);
    startClock(nowNs, std::clamp<std::int64_t>(next, 0, kFinalRecord));
  } else if (clockChanged_) {
    startClock(nowNs, current_);
  }
  const int direction = backwards_ ? -1 : 1;
  std::int64_t n = dueOffset(nowNs);
  std::int64_t due = anchorRecord_ + direction * n;
  if (loop_.set()) {
    if (!backwards_ && current_ <= loop_.last && due > loop_.last) {
      startClock(nowNs, loop_.first);
      n = 0;
      due = loop_.first;
    } else if (backwards_ && current_ >= loop_.first && due < loop_.first) {
      startClock(nowNs, loop_.last);
      n = 0;
      due = loop_.last;
    }
  }
  due = std::clamp<std::int64_t>(due, 0, kFinalRecord);

  // A tick at or after the deadline the last one asked for: how late it came. (One sooner, after a
  // command, is not a wait for the clock.)
  if (lastWakeNs_ >= 0 && nowNs >= lastWakeNs_) {
    ++waits_;
    lateNs_.push_back(nowNs - lastWakeNs_);
    if (!backwards_ && speed_ == kNormalSpeed && due > current_ + 1) missed_ += due - current_ - 1;
  }
  lastWakeNs_ = -1;

  // On a display slower than 70 Hz, at normal speed, the even share of the pictures.
  const bool evenShare =
      refreshHz_ > 0 && refreshHz_ < kRetracesPerSecond && speed_ == kNormalSpeed && !backwards_;
  if (due != current_) {
    const bool available =
        due < static_cast<std::int64_t>(std::min(store_.available(), readableEnd_));
    const bool shown = !evenShare || n == 0 || pictureShown(n, refreshHz_) || due == kFinalRecord;
    if (shown || !available) {
      if (!show(due, false, f)) {
        // Not in the store yet: it is waited for, and the clock starts again when it comes.
        target_ = due;
        move_ = Move::none;
        waiting_ = true;
        f.status = status();
        f.wakeNs = nowNs + kStoreRetryNs;
        f.waiting = true;
        return f;
      }
    } else {
      current_ = due;  // not shown on this display: the picture on screen stays
    }
  }

  if (current_ >= kFinalRecord && !backwards_) {
    phase_ = Phase::closingDelay;
    // The delay starts when the final record was due.
    delayGone_ = 0;
    delayAtNs_ = anchorNs_ + offsetNs(kFinalRecord - anchorRecord_);
    delaySpeed_ = speed_;
    f.status = status();
    f.wakeNs = std::min(delayEndNs(), nowNs + retraceOffsetNs(1));
    return f;
  }
  if (backwards_ && current_ <= 0) {
    // Back at the start: nothing more until a command.
    f.status = status();
    return f;
  }
  // The next record's deadline (on a slower display, that of the next picture it shows).
  std::int64_t next = n + 1;
  while (evenShare && !pictureShown(next, refreshHz_) && anchorRecord_ + next < kFinalRecord)
    ++next;
  f.wakeNs = anchorNs_ + offsetNs(next);
  if (speed_ > kNormalSpeed) {
    // Faster than normal, records come more often than the show's retraces: the player wakes at
    // the next retrace period of the wall clock and shows the record due then (at 2x every
    // second record).
    const std::int64_t d = nowNs - anchorNs_;
    const std::int64_t slot = ((d + 1) * kRetracesPerSecond - 1) / kSecondNs;
    f.wakeNs = std::max(f.wakeNs, anchorNs_ + retraceOffsetNs(slot + 1));
  }
  f.onTheClock = true;
  lastWakeNs_ = f.wakeNs;
  f.status = status();
  return f;
}

}  // namespace player
