#include "host/player/player.hpp"

#include <algorithm>
#include <cstring>

#include "show/run.hpp"
#include "show/timeline.hpp"

namespace player {
namespace {

constexpr std::int64_t kFinalRecord = show::kFinalRecord;
constexpr auto kClosingDelayNs = static_cast<std::int64_t>(show::kClosingDelayNs);
// While the show runs ahead, input is looked at this often.
constexpr std::int64_t kRunAheadPollNs = 10'000'000;

}  // namespace

Player::Player(FrontEnd& frontEnd, const assets::DataFiles& files)
    : front_(frontEnd), files_(files) {}

Outcome Player::run(Start start) {
  std::int64_t from = std::min<std::int64_t>(start.record, kFinalRecord);
  paused_ = start.paused;
  move_ = Move::none;
  clock_ = RetraceClock(front_.nowNs() + retraceOffsetNs(1));
  for (;;) {
    target_ = from;
    restartFrom_.reset();
    phase_ = Phase::playing;
    endDelay_ = false;
    view_ = nullptr;
    current_ = 0;
    show::runShow(*this, files_);
    view_ = nullptr;
    afterInput(false);
    if (quit_) return Outcome::quit;
    if (restartFrom_) {
      from = *restartFrom_;
      continue;
    }
    phase_ = Phase::ended;
    current_ = kFinalRecord;
    target_ = -1;
    emit(Event::ended);
    afterInput(false);
    if (!front_.holdsTheEnd()) return Outcome::ended;
    while (!quit_ && !restartFrom_) {
      front_.waitForInput(kForever);
      afterInput(false);
    }
    if (quit_) return Outcome::quit;
    from = *restartFrom_;
  }
}

Status Player::status() const {
  Status s;
  s.record = static_cast<std::uint32_t>(current_);
  s.paused = paused_;
  s.seeking = target_ >= 0 || restartFrom_.has_value();
  s.target = static_cast<std::uint32_t>(landingRecord());
  s.phase = phase_;
  return s;
}

const display::RetraceView* Player::currentView() const {
  return target_ < 0 && !restartFrom_ ? view_ : nullptr;
}

std::int64_t Player::landingRecord() const {
  if (restartFrom_) return *restartFrom_;
  if (target_ >= 0) return target_;
  return current_;
}

void Player::togglePause() {
  setPaused(phase_ == Phase::ended ? false : !paused_);
}

void Player::setPaused(bool paused) {
  if (phase_ == Phase::ended) {
    // Playing from the end plays the show again.
    if (!paused) restartFrom_ = 0;
    paused_ = paused;
    return;
  }
  if (paused == paused_) return;
  paused_ = paused;
  announced_ = -1;
  emit(paused ? Event::paused : Event::resumed);
}

void Player::setHeld(bool held) {
  held_ = held;
}

void Player::step(std::int64_t retraces) {
  if (!paused_ || retraces == 0) return;
  moveTo(landingRecord() + retraces, Move::step);
}

void Player::seekBy(std::int64_t retraces) {
  moveTo(landingRecord() + retraces, Move::seek);
}

void Player::seekTo(std::int64_t record) {
  moveTo(record, Move::seek);
}

void Player::moveTo(std::int64_t record, Move move) {
  record = std::clamp<std::int64_t>(record, 0, kFinalRecord);
  move_ = move;
  if (phase_ == Phase::ended) {
    if (record < kFinalRecord) restartFrom_ = record;
    return;
  }
  if (restartFrom_) {
    restartFrom_ = record;
    return;
  }
  if (phase_ == Phase::closingDelay) {
    if (record >= kFinalRecord)
      endDelay_ = true;
    else
      restartFrom_ = record;
    return;
  }
  if (record < current_)
    restartFrom_ = record;
  else if (record > current_)
    target_ = record;
  else if (target_ >= 0)
    target_ = record;  // back to the record the show is at: it lands at its next wait
}

void Player::emit(Event e) {
  events_.push_back(e);
}

void Player::afterInput(bool insideWait) {
  if (!events_.empty()) {
    const std::vector<Event> events = std::move(events_);
    events_.clear();
    for (Event e : events) front_.notify(e, status());
  }
  if (insideWait && (quit_ || restartFrom_)) throw show::StopShow{};
  if (redraw_) {
    redraw_ = false;
    if (currentView() != nullptr) presentCurrent(true);
  }
}

void Player::presentCurrent(bool force) {
  const display::RetraceView& view = *view_;
  const bool changed =
      !presentedOnce_ ||
      std::memcmp(view.picture.data(), lastPicture_.data(), lastPicture_.size()) != 0 ||
      std::memcmp(view.dac.data(), lastDac_.data(), lastDac_.size()) != 0;
  if (changed) {
    std::memcpy(lastPicture_.data(), view.picture.data(), lastPicture_.size());
    std::memcpy(lastDac_.data(), view.dac.data(), lastDac_.size());
    presentedOnce_ = true;
  }
  front_.present(view, status(), changed || force);
}

void Player::land() {
  target_ = -1;
  clock_.restartAt(front_.nowNs());
  announced_ = -1;
  if (move_ == Move::seek) emit(Event::seeked);
  if (move_ == Move::step) emit(Event::stepped);
  move_ = Move::none;
}

void Player::runAhead() {
  const std::int64_t now = front_.nowNs();
  if (now - lastPollNs_ < kRunAheadPollNs) return;
  lastPollNs_ = now;
  front_.pollInput();
  afterInput(true);
}

void Player::holdPaused() {
  if (announced_ != current_) {
    emit(Event::held);
    announced_ = current_;
  }
  afterInput(true);
  while (pausedNow() && target_ < 0 && !endDelay_) {
    front_.waitForInput(kForever);
    afterInput(true);
  }
  if (!pausedNow()) clock_.restartAt(front_.nowNs());
}

void Player::retraceStarts(const display::RetraceView& view) {
  current_ = view.retraceIndex;
  view_ = &view;
  if (target_ > current_) {
    runAhead();
    return;
  }
  const bool landed = target_ == current_;
  if (landed) land();
  const std::int64_t slot = clock_.nextSlot();
  if (landed || pausedNow() || pictureShown(slot, front_.refreshHz())) presentCurrent(landed);
  front_.pollInput();
  afterInput(true);
  if (target_ > current_) return;
  if (pausedNow()) {
    holdPaused();
    return;
  }
  const std::int64_t deadline = clock_.claimDeadline(front_.nowNs());
  for (;;) {
    front_.sleepUntil(deadline);
    afterInput(true);
    if (target_ > current_) return;
    if (pausedNow()) {
      // Paused while this picture was on screen: it stays.
      holdPaused();
      return;
    }
    const std::int64_t now = front_.nowNs();
    if (now >= deadline) {
      clock_.recordError(now - deadline);
      return;
    }
  }
}

void Player::closingDelayStarts(const display::RetraceView& view) {
  current_ = view.retraceIndex;
  view_ = &view;
  phase_ = Phase::closingDelay;
  const bool landed = target_ >= 0;
  if (landed) land();
  presentCurrent(landed);
  front_.pollInput();
  afterInput(true);
  std::int64_t remainingNs = kClosingDelayNs;
  while (remainingNs > 0 && !endDelay_) {
    if (pausedNow()) {
      holdPaused();
      continue;
    }
    const std::int64_t end = front_.nowNs() + remainingNs;
    while (!pausedNow() && !endDelay_ && front_.nowNs() < end) {
      front_.waitForInput(end);
      afterInput(true);
    }
    remainingNs = endDelay_ ? 0 : std::max<std::int64_t>(0, end - front_.nowNs());
  }
  endDelay_ = false;
}

}  // namespace player
