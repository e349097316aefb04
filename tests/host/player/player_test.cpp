// The player's state machine over a record store, driven on a fake clock with scripted input: what
// it presents and when, where seeks and steps land, the closing delay, the end, quitting, records
// the store does not have yet. Every picture presented is compared with the record of the same
// number from a run of the show on the virtual clock.
#include "host/player/player.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/player/driver.hpp"
#include "host/player/keymap.hpp"
#include "host/player/messages.hpp"
#include "host/records/encoder.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"
#include "tests/support/show_run.hpp"

namespace player {
namespace {

constexpr std::uint32_t kFinal = show::kFinalRecord;
constexpr auto kDelayNs = static_cast<std::int64_t>(show::kClosingDelayNs);

const assets::DataFiles& files() {
  static const assets::DataFiles f = testing_support::repoDataFiles();
  return f;
}

std::uint64_t hashOf(const display::RetraceView& view) {
  return testing_support::recordHash(view);
}

// The hash of every record, from a run on the virtual clock.
const std::vector<std::uint64_t>& recordHashes() {
  static const std::vector<std::uint64_t> hashes = [] {
    std::vector<std::uint64_t> h;
    show::runVirtualShow(files(),
                         [&](const display::RetraceView& v, bool) { h.push_back(hashOf(v)); });
    return h;
  }();
  return hashes;
}

// The whole show's encoded records, made once; each test's store takes as many as it wants.
const std::vector<std::vector<std::uint8_t>>& encodedShow() {
  static const std::vector<std::vector<std::uint8_t>> all = [] {
    std::vector<std::vector<std::uint8_t>> e;
    records::Encoder encoder;
    show::runVirtualShow(
        files(), [&](const display::RetraceView& v, bool) { e.push_back(encoder.encode(v)); });
    return e;
  }();
  return all;
}

struct Shown {
  std::uint32_t record;
  bool changed;
  bool paused;
  std::int64_t atNs;
  std::uint64_t hash;
};

struct Told {
  Event event;
  Status status;
  std::int64_t atNs;
};

// A front end on a clock that moves only when the player sleeps or waits. Each call of the
// player to it may run the next cue, once its condition holds; a cue runs in place of the wait.
class FakeFrontEnd final : public FrontEnd {
 public:
  struct Cue {
    std::function<bool(const FakeFrontEnd&)> when;
    std::function<void(Player&)> act;
  };

  std::int64_t nowNs() override {
    // Running ahead takes a little time, so that input is looked at during a seek.
    if (player != nullptr && player->status().seeking) t += 1'000'000;
    return t;
  }
  int refreshHz() const override { return hz; }
  void present(const display::RetraceView& view, const Status& s, bool changed) override {
    shown.push_back({s.record, changed, s.paused, t, hashOf(view)});
  }
  void notify(Event e, const Status& s) override { told.push_back({e, s, t}); }
  void sleepUntil(std::int64_t deadlineNs) override {
    if (!cue()) t = std::max(t, deadlineNs);
  }
  void waitForInput(std::int64_t deadlineNs) override {
    if (cue()) return;
    if (deadlineNs == kForever) {
      // Nothing scripted is left to wake the player: the test ends it.
      stuck = true;
      player->quit();
      return;
    }
    // Input can come at any time: a long wait goes by in steps.
    t = std::max(t, std::min(deadlineNs, t + 100'000'000));
  }
  void pollInput() override { cue(); }
  bool holdsTheEnd() const override { return keepEnd; }

  // The condition holds: the player has told `e` (with record `r`, or any when r < 0) since the
  // previous cue ran.
  static std::function<bool(const FakeFrontEnd&)> after(Event e, std::int64_t r = -1) {
    return [e, r](const FakeFrontEnd& f) {
      for (std::size_t i = f.toldAtLastCue; i < f.told.size(); ++i)
        if (f.told[i].event == e && (r < 0 || f.told[i].status.record == r)) return true;
      return false;
    };
  }
  // The record `r` is on screen and the show is playing on.
  static std::function<bool(const FakeFrontEnd&)> playingAt(std::uint32_t r) {
    return [r](const FakeFrontEnd& f) {
      const Status s = f.player->status();
      return !s.seeking && !s.paused && s.record == r;
    };
  }
  static std::function<bool(const FakeFrontEnd&)> phaseIs(Phase p) {
    return [p](const FakeFrontEnd& f) { return f.player->status().phase == p; };
  }

  void then(std::function<bool(const FakeFrontEnd&)> when, std::function<void(Player&)> act) {
    cues.push_back({std::move(when), std::move(act)});
  }

  // Presented records from the index `from` on.
  std::vector<std::uint32_t> recordsShownFrom(std::size_t from) const {
    std::vector<std::uint32_t> r;
    for (std::size_t i = from; i < shown.size(); ++i) r.push_back(shown[i].record);
    return r;
  }
  const Told* lastTold(Event e) const {
    for (auto it = told.rbegin(); it != told.rend(); ++it)
      if (it->event == e) return &*it;
    return nullptr;
  }

  Player* player = nullptr;
  std::int64_t t = 5'000'000'000;
  int hz = 0;
  bool keepEnd = false;
  bool stuck = false;
  std::deque<Cue> cues;
  std::vector<Shown> shown;
  std::vector<Told> told;
  std::size_t toldAtLastCue = 0;
  std::size_t shownAtLastCue = 0;

 private:
  bool cue() {
    if (cues.empty() || !cues.front().when(*this)) return false;
    const Cue c = std::move(cues.front());
    cues.pop_front();
    toldAtLastCue = told.size();
    shownAtLastCue = shown.size();
    c.act(*player);
    return true;
  }
};

// Whether `atNs` is `offsetNs` after `fromNs` on the retrace clock, whose deadlines are each
// rounded down to the nanosecond from the slot it restarted at.
::testing::AssertionResult onTheClock(std::int64_t atNs, std::int64_t fromNs,
                                      std::int64_t offsetNs) {
  const std::int64_t off = atNs - fromNs - offsetNs;
  if (off >= -1 && off <= 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << atNs << " is " << off << " ns off " << fromNs << " + " << offsetNs;
}

// A player over a store that holds the first `filled` records of the show (all, unless a test
// wants the store to be still filling); fill() adds more, as the producer would.
struct PlayerRun {
  explicit PlayerRun(std::uint32_t filled = show::kShowRecords) { fill(filled); }
  void fill(std::uint32_t upTo) {
    for (std::uint32_t k = store.available(); k < upTo; ++k) store.append(k, encodedShow()[k]);
  }
  Outcome play(Start start) {
    player = std::make_unique<Player>(store, start);
    front.player = player.get();
    return drive(*player, front);
  }
  records::Store store;
  FakeFrontEnd front;
  std::unique_ptr<Player> player;
};

void expectPicturesAreTheRecords(const FakeFrontEnd& f) {
  for (const Shown& s : f.shown)
    ASSERT_EQ(s.hash, recordHashes().at(s.record))
        << "the picture presented as record " << s.record;
}

TEST(Player, PlaysEveryRecordOnItsRetraceDeadlineThenHoldsTheClosingDelay) {
  PlayerRun run;
  const std::int64_t t0 = run.front.t;
  EXPECT_EQ(run.play({}), Outcome::ended);
  ASSERT_EQ(run.front.shown.size(), show::kShowRecords);
  for (std::uint32_t k = 0; k < show::kShowRecords; ++k) {
    ASSERT_EQ(run.front.shown[k].record, k);
    ASSERT_TRUE(onTheClock(run.front.shown[k].atNs, t0, retraceOffsetNs(k))) << "record " << k;
  }
  expectPicturesAreTheRecords(run.front);
  // An unchanged picture is presented as a new record, but marked as needing no drawing.
  EXPECT_FALSE(run.front.shown[513].changed);  // inside the pause after the title card
  // Every picture that differs from the one before is marked for drawing; every other is not,
  // but for a key record, which may be drawn again though it is the same.
  for (std::uint32_t k = 1; k < show::kShowRecords; ++k) {
    const bool differs = run.front.shown[k].hash != run.front.shown[k - 1].hash;
    if (differs || !records::isKey(k)) {
      ASSERT_EQ(run.front.shown[k].changed, differs) << "record " << k;
    }
  }
  const Told* ended = run.front.lastTold(Event::ended);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->atNs, run.front.shown.back().atNs + kDelayNs);
  EXPECT_EQ(run.player->pacing().missed, 0u);
}

TEST(Player, ADisplaySlowerThanSeventyHertzGetsAnEvenShareOfThePictures) {
  for (const int hz : {60, 50}) {
    SCOPED_TRACE(hz);
    PlayerRun run;
    run.front.hz = hz;
    run.play({});
    std::vector<std::uint32_t> expected;
    for (std::uint32_t k = 0; k < kFinal; ++k)
      if (k == 0 || pictureShown(k, hz)) expected.push_back(k);
    expected.push_back(kFinal);
    EXPECT_EQ(run.front.recordsShownFrom(0), expected);
  }
}

// Paused at 1000, a command; where the player lands, still paused, and what it tells.
TEST(Player, PausedSeeksAndStepsLandOnExactlyTheRecordAskedFor) {
  struct Case {
    const char* what;
    std::function<void(Player&)> command;
    std::uint32_t lands;
    Event told;
  };
  const std::vector<Case> cases = {
      {"step forward", [](Player& p) { p.step(1); }, 1001, Event::stepped},
      {"step back", [](Player& p) { p.step(-1); }, 999, Event::stepped},
      {"ten steps back", [](Player& p) { p.step(-10); }, 990, Event::stepped},
      {"seek 5 s on", [](Player& p) { p.seekBy(350); }, 1350, Event::seeked},
      {"seek 5 s back", [](Player& p) { p.seekBy(-350); }, 650, Event::seeked},
      {"seek to 3210", [](Player& p) { p.seekTo(3210); }, 3210, Event::seeked},
      {"seek to 0", [](Player& p) { p.seekTo(0); }, 0, Event::seeked},
      {"seek before the start", [](Player& p) { p.seekBy(-5000); }, 0, Event::seeked},
      {"seek past the end", [](Player& p) { p.seekTo(99999); }, kFinal, Event::seeked},
      {"two seeks, the second from where the first lands",
       [](Player& p) {
         p.seekBy(700);
         p.seekBy(700);
       },
       2400, Event::seeked},
      {"a seek back then on before the first lands",
       [](Player& p) {
         p.seekBy(-700);
         p.seekBy(100);
       },
       400, Event::seeked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRun run;
    run.front.then(FakeFrontEnd::after(Event::held, 1000), c.command);
    run.front.then(FakeFrontEnd::after(Event::held), [](Player& p) { p.quit(); });
    EXPECT_EQ(run.play({1000, true}), Outcome::quit);
    EXPECT_FALSE(run.front.stuck);
    // The picture of 1000, then that of the landing record and nothing in between.
    EXPECT_EQ(run.front.recordsShownFrom(0), (std::vector<std::uint32_t>{1000, c.lands}));
    ASSERT_EQ(run.front.shown.size(), 2u);
    EXPECT_TRUE(run.front.shown[1].changed || run.front.shown[1].hash == run.front.shown[0].hash);
    EXPECT_TRUE(run.front.shown[1].paused);
    expectPicturesAreTheRecords(run.front);
    const Told* landed = run.front.lastTold(c.told);
    ASSERT_NE(landed, nullptr);
    EXPECT_EQ(landed->status.record, c.lands);
    EXPECT_EQ(run.front.lastTold(Event::held)->status.record, c.lands);
  }
}

TEST(Player, WhilePlayingASeekLandsExactlyAndPlaysOnFromThereOnTheClock) {
  for (const std::int64_t by : {-700, 700}) {
    SCOPED_TRACE(by);
    PlayerRun run;
    run.front.then(FakeFrontEnd::playingAt(2000), [by](Player& p) { p.seekBy(by); });
    run.front.then(FakeFrontEnd::after(Event::seeked), [](Player&) {});
    run.front.then(FakeFrontEnd::playingAt(static_cast<std::uint32_t>(2000 + by + 70)),
                   [](Player& p) { p.quit(); });
    EXPECT_EQ(run.play({2000, false}), Outcome::quit);
    const auto& shown = run.front.shown;
    ASSERT_GE(shown.size(), 72u);
    EXPECT_EQ(shown[0].record, 2000u);
    const std::uint32_t landing = static_cast<std::uint32_t>(2000 + by);
    // Then every record from the landing on, one retrace period apart.
    for (std::size_t i = 1; i < shown.size(); ++i) {
      ASSERT_EQ(shown[i].record, landing + i - 1);
      if (i > 1) {
        ASSERT_TRUE(onTheClock(shown[i].atNs, shown[1].atNs,
                               retraceOffsetNs(static_cast<std::int64_t>(i - 1))));
      }
    }
    expectPicturesAreTheRecords(run.front);
  }
}

// A seek to a record the store does not have yet waits for it; paused meanwhile, it lands paused.
TEST(Player, PausingDuringASeekLandsThereAndStaysPaused) {
  PlayerRun run(2000);
  run.front.then(FakeFrontEnd::playingAt(100), [](Player& p) { p.seekTo(3000); });
  run.front.then(
      [](const FakeFrontEnd& f) {
        const Status s = f.player->status();
        return s.seeking && s.target == 3000 && s.record == 100;
      },
      [](Player& p) { p.togglePause(); });
  run.front.then(FakeFrontEnd::after(Event::paused),
                 [&](Player&) { run.fill(show::kShowRecords); });
  run.front.then(FakeFrontEnd::after(Event::held, 3000), [](Player& p) { p.quit(); });
  EXPECT_EQ(run.play({100, false}), Outcome::quit);
  EXPECT_FALSE(run.front.stuck);
  EXPECT_EQ(run.front.recordsShownFrom(0), (std::vector<std::uint32_t>{100, 3000}));
  expectPicturesAreTheRecords(run.front);
}

TEST(Player, PausedTimeIsNotCaughtUpAfterResuming) {
  PlayerRun run;
  std::int64_t resumedAt = 0;
  run.front.then(FakeFrontEnd::playingAt(500), [](Player& p) { p.togglePause(); });
  run.front.then(FakeFrontEnd::after(Event::held, 500), [&](Player& p) {
    run.front.t += 3'000'000'000;  // three seconds paused
    resumedAt = run.front.t;
    p.togglePause();
  });
  run.front.then(FakeFrontEnd::playingAt(510), [](Player& p) { p.quit(); });
  run.play({500, false});
  const auto& shown = run.front.shown;
  ASSERT_EQ(run.front.recordsShownFrom(0),
            (std::vector<std::uint32_t>{500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510}));
  // The next record at the resume, then one a period on the clock.
  for (std::size_t i = 1; i < shown.size(); ++i)
    EXPECT_TRUE(
        onTheClock(shown[i].atNs, resumedAt, retraceOffsetNs(static_cast<std::int64_t>(i - 1))))
        << i;
  const Told* paused = run.front.lastTold(Event::paused);
  const Told* resumed = run.front.lastTold(Event::resumed);
  ASSERT_TRUE(paused != nullptr && resumed != nullptr);
  EXPECT_EQ(paused->status.record, 500u);
}

TEST(Player, TheClosingDelayIsPausableAndASeekForwardEndsIt) {
  // Playing into the delay; paused two seconds in for four seconds: the end comes four seconds
  // late.
  {
    PlayerRun run;
    std::int64_t delayStart = 0;
    run.front.then(FakeFrontEnd::phaseIs(Phase::closingDelay),
                   [&](Player&) { delayStart = run.front.t; });
    run.front.then([&](const FakeFrontEnd& f) { return f.t >= delayStart + 2'000'000'000; },
                   [](Player& p) { p.togglePause(); });
    run.front.then(FakeFrontEnd::after(Event::held, kFinal), [&](Player& p) {
      run.front.t += 4'000'000'000;
      p.togglePause();
    });
    EXPECT_EQ(run.play({kFinal - 10, false}), Outcome::ended);
    const Told* ended = run.front.lastTold(Event::ended);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->atNs - delayStart, kDelayNs + 4'000'000'000);
  }
  // From the paused delay: a step forward, End or a seek past the show's end ends it at once; a
  // seek back replays.
  struct Case {
    const char* what;
    std::function<void(Player&)> command;
    Outcome outcome;
    std::int64_t lands;  // -1: ends
  };
  const std::vector<Case> cases = {
      {"seek past the end", [](Player& p) { p.seekBy(10 * 70); }, Outcome::ended, -1},
      {"seek to the end", [](Player& p) { p.seekToClock(kClockLengthNs); }, Outcome::ended, -1},
      {"step on", [](Player& p) { p.step(1); }, Outcome::ended, -1},
      {"End", [](Player& p) { p.seekTo(kFinal); }, Outcome::ended, -1},
      {"seek back", [](Player& p) { p.seekBy(-350); }, Outcome::quit, kFinal - 350},
      {"step back", [](Player& p) { p.step(-1); }, Outcome::quit, kFinal - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRun run;
    std::int64_t heldAt = 0;
    run.front.then(FakeFrontEnd::after(Event::held, kFinal), [&](Player& p) {
      heldAt = run.front.t;
      c.command(p);
    });
    run.front.then(FakeFrontEnd::after(Event::held), [](Player& p) { p.quit(); });
    EXPECT_EQ(run.play({kFinal, true}), c.outcome);
    EXPECT_FALSE(run.front.stuck);
    if (c.lands < 0) {
      ASSERT_NE(run.front.lastTold(Event::ended), nullptr);
      EXPECT_EQ(run.front.lastTold(Event::ended)->atNs, heldAt);
    } else {
      EXPECT_EQ(run.front.recordsShownFrom(0),
                (std::vector<std::uint32_t>{kFinal, static_cast<std::uint32_t>(c.lands)}));
      expectPicturesAreTheRecords(run.front);
    }
  }
}

// The show's one clock, ticked by hand: the time runs on from 1:00.40 through the closing delay
// to the whole length, stops while paused, goes at the speed, and seeks move on it.
TEST(Player, TheClockRunsOnThroughTheClosingDelayToTheWholeLength) {
  PlayerRun run;
  Player p(run.store, Start{kFinal - 1, false});
  const std::int64_t t0 = 1'000'000'000;
  Frame f = p.tick(t0);
  EXPECT_EQ(f.status.clockNs, clockOf(kFinal - 1));
  f = p.tick(f.wakeNs);
  ASSERT_EQ(f.status.phase, Phase::closingDelay);
  const std::int64_t delayAt = t0 + retraceOffsetNs(1);
  EXPECT_EQ(f.status.clockNs, kClosingDelayStartNs);
  // A tick each retrace period, so that the time on screen moves on; the last at the very end.
  std::int64_t now = f.wakeNs;
  EXPECT_EQ(now - delayAt, retraceOffsetNs(1));
  f = p.tick(delayAt + 3'000'000'000);
  EXPECT_EQ(f.status.clockNs, kClosingDelayStartNs + 3'000'000'000);
  EXPECT_EQ(clockTime(f.status.clockNs), "1:03.40");
  EXPECT_FALSE(f.onTheClock);
  // Paused 3 s in, for ten seconds: the time stays, and the paused message says it.
  p.setPaused(true);
  f = p.tick(delayAt + 3'000'000'000);
  f = p.tick(delayAt + 13'000'000'000);
  EXPECT_EQ(f.wakeNs, kForever);
  EXPECT_EQ(f.status.clockNs, kClosingDelayStartNs + 3'000'000'000);
  std::string paused;
  for (const Notice& n : p.takeNotices())
    if (n.event == Event::paused) paused = messageFor(n.event, n.status);
  EXPECT_EQ(paused, "Paused 1:03.40 / 1:08.09 - Closing delay - retrace 4228");
  // Resumed at half speed: the rest of the delay (4.689557 s) takes twice as long.
  p.setSpeedEighths(4);
  p.setPaused(false);
  now = delayAt + 13'000'000'000;
  f = p.tick(now);
  f = p.tick(now + 2'000'000'000);
  EXPECT_EQ(f.status.clockNs, kClosingDelayStartNs + 4'000'000'000);
  std::int64_t last = now + 2'000'000'000;
  while (f.status.phase == Phase::closingDelay) {
    ASSERT_LE(f.wakeNs - last, retraceOffsetNs(1) + 1);
    last = f.wakeNs;
    f = p.tick(last);
  }
  EXPECT_EQ(f.status.phase, Phase::ended);
  EXPECT_EQ(last, now + 2 * (kDelayNs - 3'000'000'000));
  EXPECT_EQ(f.status.clockNs, kClockLengthNs);
  std::string ended;
  for (const Notice& n : p.takeNotices())
    if (n.event == Event::ended) ended = messageFor(n.event, n.status);
  EXPECT_EQ(ended, "The end 1:08.09 / 1:08.09 - Closing delay - retrace 4228 - 1/2x");
}

TEST(Player, SeeksOnTheClockLandInTheClosingDelayWithThatMuchOfItGone) {
  PlayerRun run;
  Player p(run.store, Start{1000, true});
  std::int64_t now = 1'000'000'000;
  p.tick(now);
  const auto landing = [&](std::function<void(Player&)> command) {
    command(p);
    const Frame f = p.tick(now += 1'000'000);
    std::int64_t told = -1;
    for (const Notice& n : p.takeNotices())
      if (n.event == Event::seeked) told = n.status.clockNs;
    EXPECT_EQ(told, f.status.clockNs) << "the seek's notice tells where it landed";
    return f.status;
  };
  // 9: nine tenths of 1:08.09, 0.88 s into the closing delay, paused.
  Status s = landing([](Player& q) { perform(q, Action::toTenth, 9); });
  EXPECT_EQ(s.record, kFinal);
  EXPECT_EQ(s.phase, Phase::closingDelay);
  EXPECT_EQ(s.clockNs, tenthOfTheShow(9));
  EXPECT_TRUE(s.paused);
  // The arrows move 5 s on the same clock: on into the delay, back out of it.
  s = landing([](Player& q) { perform(q, Action::seekForward); });
  EXPECT_EQ(s.clockNs, tenthOfTheShow(9) + 5'000'000'000);
  EXPECT_EQ(s.phase, Phase::closingDelay);
  s = landing([](Player& q) { perform(q, Action::seekBack); });
  s = landing([](Player& q) { perform(q, Action::seekBack); });
  EXPECT_EQ(s.phase, Phase::playing);
  EXPECT_EQ(s.record, recordAtClock(tenthOfTheShow(9) - 5'000'000'000));
  EXPECT_EQ(s.record, 3939u);
  // 5: the middle of the whole clock.
  s = landing([](Player& q) { perform(q, Action::toTenth, 5); });
  EXPECT_EQ(s.record, 2383u);
  // Playing from 9's moment, the end comes when the rest of the delay has gone by.
  perform(p, Action::toTenth, 9);
  p.setPaused(false);
  Frame f = p.tick(now += 1'000'000);
  const std::int64_t landedAt = now;
  ASSERT_EQ(f.status.phase, Phase::closingDelay);
  while (f.status.phase == Phase::closingDelay) f = p.tick(now = f.wakeNs);
  EXPECT_EQ(now - landedAt, kClockLengthNs - tenthOfTheShow(9));
}

TEST(Player, AFrontEndThatKeepsTheEndPlaysAgainOrSeeksBackFromIt) {
  struct Case {
    const char* what;
    std::function<void(Player&)> command;
    std::uint32_t lands;
    bool paused;
  };
  const std::vector<Case> cases = {
      {"Space plays it again", [](Player& p) { p.togglePause(); }, 0, false},
      // A minute back from the end's 1:08.09 is 0:08.09 on the show's one clock.
      {"a seek back", [](Player& p) { p.seekBy(-60 * 70); }, 566, false},
      {"Home", [](Player& p) { p.seekTo(0); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRun run;
    run.front.keepEnd = true;
    run.front.then(FakeFrontEnd::phaseIs(Phase::ended), c.command);
    run.front.then(FakeFrontEnd::playingAt(c.lands), [](Player& p) { p.quit(); });
    EXPECT_EQ(run.play({kFinal, false}), Outcome::quit);
    EXPECT_FALSE(run.front.stuck);
    EXPECT_EQ(run.front.recordsShownFrom(0), (std::vector<std::uint32_t>{kFinal, c.lands}));
    expectPicturesAreTheRecords(run.front);
  }
  // Without a command it stays in the end state: nothing more is presented.
  PlayerRun idle;
  idle.front.keepEnd = true;
  EXPECT_EQ(idle.play({kFinal, false}), Outcome::quit);
  EXPECT_TRUE(idle.front.stuck);
  EXPECT_EQ(idle.front.recordsShownFrom(0), (std::vector<std::uint32_t>{kFinal}));
}

TEST(Player, QuitEndsTheRunAtOnceInEveryState) {
  struct Case {
    const char* what;
    Start start;
    std::function<void(FakeFrontEnd&)> arrange;
    std::uint32_t filled = show::kShowRecords;
  };
  auto quitWhen = [](std::function<bool(const FakeFrontEnd&)> when) {
    return [when](FakeFrontEnd& f) { f.then(when, [](Player& p) { p.quit(); }); };
  };
  const std::vector<Case> cases = {
      {"playing", {200, false}, quitWhen(FakeFrontEnd::playingAt(201))},
      {"paused", {200, true}, quitWhen(FakeFrontEnd::after(Event::held, 200))},
      {"waiting for a record not in the store yet",
       {200, false},
       [](FakeFrontEnd& f) {
         f.then(FakeFrontEnd::playingAt(200), [](Player& p) { p.seekTo(4000); });
         f.then([](const FakeFrontEnd& g) { return g.player->status().seeking; },
                [](Player& p) { p.quit(); });
       },
       3000},
      {"in the closing delay",
       {kFinal, false},
       quitWhen(FakeFrontEnd::phaseIs(Phase::closingDelay))},
      {"in the end state",
       {kFinal, false},
       [&](FakeFrontEnd& f) {
         f.keepEnd = true;
         quitWhen(FakeFrontEnd::phaseIs(Phase::ended))(f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRun run(c.filled);
    c.arrange(run.front);
    EXPECT_EQ(run.play(c.start), Outcome::quit);
    EXPECT_FALSE(run.front.stuck);
    EXPECT_TRUE(run.front.cues.empty());
    EXPECT_EQ(run.front.shown.size(), run.front.shownAtLastCue) << "presented after the quit";
    EXPECT_EQ(run.front.lastTold(Event::ended) != nullptr,
              std::string(c.what) == "in the end state");
  }
}

TEST(Player, ARedrawPresentsTheHeldPictureAgain) {
  PlayerRun run;
  run.front.then(FakeFrontEnd::after(Event::held, 1234), [](Player& p) { p.redraw(); });
  run.front.then([](const FakeFrontEnd& f) { return f.shown.size() == 2; },
                 [](Player& p) { p.quit(); });
  run.play({1234, true});
  ASSERT_EQ(run.front.recordsShownFrom(0), (std::vector<std::uint32_t>{1234, 1234}));
  EXPECT_TRUE(run.front.shown[1].changed);
}

TEST(Player, AHeldPlayerDoesNotPlayAndTellsNoPause) {
  PlayerRun run;
  run.front.then(FakeFrontEnd::playingAt(300), [](Player& p) { p.setHeld(true); });
  run.front.then([](const FakeFrontEnd&) { return true; },
                 [&](Player& p) {
                   run.front.t += 1'000'000'000;
                   p.setHeld(false);
                 });
  run.front.then(FakeFrontEnd::playingAt(303), [](Player& p) { p.quit(); });
  run.play({300, false});
  EXPECT_EQ(run.front.recordsShownFrom(0), (std::vector<std::uint32_t>{300, 301, 302, 303}));
  EXPECT_EQ(run.front.lastTold(Event::paused), nullptr);
  // The second of hold is not made up: the records after it come one period apart.
  EXPECT_EQ(run.front.shown[3].atNs - run.front.shown[2].atNs, retraceOffsetNs(1));
}

// At every speed the picture shown is the record due on the show's own clock: record 1000 + n is
// due floor(n * 1e9 / 70 / speed) ns after the start. Slower than normal each record is shown at
// its deadline; faster, the player wakes once a retrace period and shows the record due then.
TEST(Player, AtEverySpeedThePictureIsTheRecordDueOnTheShowsClock) {
  for (const int eighths : {1, 2, 4, 6, 8, 10, 16, 24, 32}) {
    SCOPED_TRACE(eighths);
    PlayerRun run;
    const std::int64_t t0 = run.front.t;
    const std::uint32_t until = 1000 + 40 * static_cast<std::uint32_t>(eighths);
    run.front.then([until](const FakeFrontEnd& f) { return f.player->status().record >= until; },
                   [](Player& p) { p.quit(); });
    run.player = std::make_unique<Player>(run.store, Start{1000, false});
    run.player->setSpeedEighths(eighths);
    run.front.player = run.player.get();
    ASSERT_EQ(drive(*run.player, run.front), Outcome::quit);
    EXPECT_EQ(run.player->status().speedEighths, eighths);
    auto dueNs = [eighths, t0](std::int64_t n) {
      return t0 + n * 8 * kSecondNs / (kRetracesPerSecond * eighths);
    };
    const auto& shown = run.front.shown;
    ASSERT_GT(shown.size(), 30u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const std::int64_t n = shown[i].record - 1000;
      // Due at or before the moment it was shown, and the next one not yet.
      ASSERT_LE(dueNs(n), shown[i].atNs) << "record " << shown[i].record;
      ASSERT_GT(dueNs(n + 1), shown[i].atNs) << "record " << shown[i].record;
      if (eighths <= kNormalSpeed) {
        ASSERT_EQ(shown[i].record, 1000 + i);  // every record, at its deadline
        ASSERT_EQ(shown[i].atNs, dueNs(n));
      } else {
        ASSERT_EQ(shown[i].atNs, t0 + retraceOffsetNs(static_cast<std::int64_t>(i)));
      }
    }
    if (eighths == 16) {
      EXPECT_EQ(run.front.recordsShownFrom(0).at(5), 1010u);  // 2x: every second record
    }
    expectPicturesAreTheRecords(run.front);
  }
  // The closing delay is on the show's clock too: twice as long at half speed.
  PlayerRun slow;
  slow.player = std::make_unique<Player>(slow.store, Start{kFinal - 3, false});
  slow.player->setSpeedEighths(4);
  slow.front.player = slow.player.get();
  EXPECT_EQ(drive(*slow.player, slow.front), Outcome::ended);
  EXPECT_EQ(slow.front.lastTold(Event::ended)->atNs - slow.front.shown.back().atNs, 2 * kDelayNs);
}

TEST(Player, SpeedsStepBetweenAnEighthAndFourTimesAndSayWhichIsOn) {
  PlayerRun run;
  Player& p = *(run.player = std::make_unique<Player>(run.store));
  std::vector<int> speeds;
  for (int i = 0; i < 6; ++i) {
    p.slower();
    speeds.push_back(p.status().speedEighths);
  }
  p.normalSpeed();
  speeds.push_back(p.status().speedEighths);
  for (int i = 0; i < 7; ++i) {
    p.faster();
    speeds.push_back(p.status().speedEighths);
  }
  EXPECT_EQ(speeds, (std::vector<int>{6, 4, 2, 1, 1, 1, 8, 10, 12, 16, 24, 32, 32, 32}));
  // One notice for each change, none where the speed was at its end already.
  std::vector<Notice> notices = p.takeNotices();
  EXPECT_EQ(notices.size(), 4u + 1u + 5u);
  EXPECT_EQ(messageFor(Event::speed, notices.back().status), "Speed 4x");
  p.setSpeedEighths(5);  // the nearest there is
  EXPECT_EQ(p.status().speedEighths, 4);
  EXPECT_EQ(messageFor(Event::speed, p.status()), "Speed 1/2x");
}

// Backwards while the key is held: the records before, one a period on the clock; let go, it
// plays on forwards from where it is; held down to record 0, it stays there.
TEST(Player, PlayingBackwardsGoesBackOnTheClockWhileTheKeyIsHeld) {
  PlayerRun run;
  std::int64_t turnedAt = 0;
  run.front.then(FakeFrontEnd::playingAt(2010), [&](Player& p) {
    turnedAt = run.front.t;
    p.setBackwards(true);
  });
  run.front.then(FakeFrontEnd::playingAt(1990), [](Player& p) { p.setBackwards(false); });
  run.front.then(FakeFrontEnd::playingAt(1995), [](Player& p) { p.quit(); });
  EXPECT_EQ(run.play({2000, false}), Outcome::quit);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t k = 2000; k <= 2010; ++k) expected.push_back(k);
  for (std::uint32_t k = 2009; k >= 1990; --k) expected.push_back(k);
  for (std::uint32_t k = 1991; k <= 1995; ++k) expected.push_back(k);
  ASSERT_EQ(run.front.recordsShownFrom(0), expected);
  for (std::size_t i = 11; i < 31; ++i)
    ASSERT_EQ(run.front.shown[i].atNs,
              turnedAt + retraceOffsetNs(static_cast<std::int64_t>(i - 10)))
        << "record " << run.front.shown[i].record;
  expectPicturesAreTheRecords(run.front);

  PlayerRun start;
  start.front.then(FakeFrontEnd::playingAt(6), [](Player& p) { p.setBackwards(true); });
  EXPECT_EQ(start.play({3, false}), Outcome::quit);
  EXPECT_TRUE(start.front.stuck);  // at record 0, nothing more to do until a command
  EXPECT_EQ(start.front.recordsShownFrom(0),
            (std::vector<std::uint32_t>{3, 4, 5, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_TRUE(start.player->status().backwards);
}

// `l` sets the loop's start, then its end, then clears it; playing reaches the end and goes on at
// the start, on the clock; backwards the other way round.
TEST(Player, ALoopPlaysItsRecordsOverAndOverEitherWay) {
  PlayerRun run;
  run.front.then(FakeFrontEnd::playingAt(1010), [](Player& p) { p.cycleLoop(); });
  run.front.then(FakeFrontEnd::playingAt(1030), [](Player& p) { p.cycleLoop(); });
  // Once the loop has come round to its start the second time: backwards.
  run.front.then(
      [](const FakeFrontEnd& f) {
        return std::count_if(f.shown.begin() + 11, f.shown.end(),
                             [](const Shown& s) { return s.record == 1010; }) == 2;
      },
      [](Player& p) { p.setBackwards(true); });
  run.front.then(FakeFrontEnd::playingAt(1029), [](Player& p) { p.quit(); });
  EXPECT_EQ(run.play({1000, false}), Outcome::quit);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t k = 1000; k <= 1030; ++k) expected.push_back(k);
  for (int pass = 0; pass < 2; ++pass)
    for (std::uint32_t k = 1010; k <= 1030; ++k) expected.push_back(k);
  expected.resize(expected.size() - 20);  // the second pass stops at its first record
  expected.push_back(1030);               // backwards from 1010 to the loop's end
  expected.push_back(1029);
  {
    std::string got;
    for (auto k : run.front.recordsShownFrom(0)) got += std::to_string(k) + " ";
    std::string want;
    for (auto k : expected) want += std::to_string(k) + " ";
    EXPECT_EQ(got, want);
  }
  // The wrap comes on the clock: one period after the loop's last record.
  EXPECT_EQ(run.front.shown[31].record, 1010u);
  EXPECT_EQ(run.front.shown[31].atNs - run.front.shown[30].atNs, retraceOffsetNs(1));
  expectPicturesAreTheRecords(run.front);
  EXPECT_EQ(run.player->status().loop, (Loop{1010, 1030}));
}

TEST(Player, LoopKeysSetClearAndTakeTheSceneOnScreen) {
  PlayerRun run;
  const show::Step& orbit = *show::sceneByKey("orbit");
  Player& p =
      *(run.player = std::make_unique<Player>(run.store, Start{orbit.firstRecord + 50, true}));
  p.tick(0);
  p.cycleLoop();
  EXPECT_EQ(p.status().loop, (Loop{orbit.firstRecord + 50, -1}));
  EXPECT_EQ(messageFor(Event::loop, p.status()), "Loop from 0:18.60 ...");
  p.seekBy(-20);
  p.tick(1);
  p.cycleLoop();  // an end before the start: the loop runs from the earlier to the later
  EXPECT_EQ(p.status().loop, (Loop{orbit.firstRecord + 30, orbit.firstRecord + 50}));
  EXPECT_EQ(messageFor(Event::loop, p.status()), "Loop 0:18.31 - 0:18.60");
  p.cycleLoop();
  EXPECT_EQ(p.status().loop, Loop{});
  EXPECT_EQ(messageFor(Event::loop, p.status()), "Loop off");
  p.loopStep();
  EXPECT_EQ(p.status().loop,
            (Loop{orbit.firstRecord, static_cast<std::int64_t>(orbit.endRecord()) - 1}));
  p.loopStep();
  EXPECT_EQ(p.status().loop, Loop{});
}

// Seeks through the store land at once on exactly the record asked for, whatever the order.
TEST(Player, SeeksThroughTheStoreLandOnTheirRecordsAtTheNextTick) {
  PlayerRun run;
  Player& p = *(run.player = std::make_unique<Player>(run.store, Start{0, true}));
  p.tick(0);
  std::uint32_t seed = 5;
  for (int i = 1; i <= 300; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t k = (seed >> 8) % show::kShowRecords;
    p.seekTo(k);
    const Frame f = p.tick(i);
    ASSERT_NE(f.view, nullptr);
    ASSERT_EQ(f.status.record, k);
    ASSERT_FALSE(f.waiting);
    ASSERT_EQ(hashOf(*f.view), recordHashes().at(k)) << "record " << k;
  }
}

// Playing on into records the store does not have yet: the player waits at the first missing one
// (nothing skipped), then plays on on the clock from the moment it comes, making nothing up.
TEST(Player, PlayingIntoRecordsNotYetInTheStoreWaitsThenPlaysOnFromThere) {
  PlayerRun run(100);
  std::int64_t filledAt = 0;
  run.front.then(
      [](const FakeFrontEnd& f) {
        const Status s = f.player->status();
        return s.seeking && s.target == 100;
      },
      [&](Player&) {
        run.front.t += 250'000'000;  // a quarter of a second without the record
        filledAt = run.front.t;
        run.fill(show::kShowRecords);
      });
  run.front.then(FakeFrontEnd::playingAt(110), [](Player& p) { p.quit(); });
  EXPECT_EQ(run.play({90, false}), Outcome::quit);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t k = 90; k <= 110; ++k) expected.push_back(k);
  ASSERT_EQ(run.front.recordsShownFrom(0), expected);
  const auto& shown = run.front.shown;
  EXPECT_GE(shown[10].atNs, filledAt);
  EXPECT_LT(shown[10].atNs, filledAt + 2'000'000);  // within the retry after it came
  for (std::size_t i = 11; i < shown.size(); ++i)
    ASSERT_EQ(shown[i].atNs, shown[10].atNs + retraceOffsetNs(static_cast<std::int64_t>(i - 10)));
  EXPECT_EQ(run.front.lastTold(Event::seeked), nullptr);  // waiting is not a seek
  expectPicturesAreTheRecords(run.front);
}

// Records from the readable end on (the page's, while its worker's count of the flashes has not
// settled them) are waited for as records not in the store are, though the store has them: the
// player waits at the first, then plays on from the moment the end passes it. The record on screen,
// when the end is set below it, is waited for too, and presented again once the end passes it.
TEST(Player, RecordsFromTheReadableEndOnAreWaitedForThoughTheStoreHasThem) {
  PlayerRun run;
  std::int64_t movedAt = 0;
  run.front.then(FakeFrontEnd::playingAt(95), [](Player& p) { p.setReadableEnd(100); });
  run.front.then(
      [](const FakeFrontEnd& f) {
        const Status s = f.player->status();
        return s.seeking && s.target == 100;
      },
      [&](Player& p) {
        run.front.t += 250'000'000;
        movedAt = run.front.t;
        p.setReadableEnd(show::kShowRecords);
      });
  run.front.then(FakeFrontEnd::playingAt(110), [](Player& p) { p.togglePause(); });
  // Paused at 110, the end set below it: 110 waits, a redraw shows nothing; then it comes back.
  run.front.then(FakeFrontEnd::after(Event::held, 110), [&](Player& p) {
    p.setReadableEnd(50);
    p.redraw();
  });
  run.front.then([](const FakeFrontEnd& f) { return f.player->status().seeking; },
                 [&](Player& p) {
                   EXPECT_EQ(run.front.shown.size(), run.front.shownAtLastCue);
                   p.setReadableEnd(show::kShowRecords);
                 });
  run.front.then(FakeFrontEnd::after(Event::held, 110), [](Player& p) { p.quit(); });
  EXPECT_EQ(run.play({90, false}), Outcome::quit);
  std::vector<std::uint32_t> expected;
  for (std::uint32_t k = 90; k <= 110; ++k) expected.push_back(k);
  expected.push_back(110);  // presented again as the pause comes
  expected.push_back(110);  // and once it could be again
  ASSERT_EQ(run.front.recordsShownFrom(0), expected);
  const auto& shown = run.front.shown;
  EXPECT_GE(shown[10].atNs, movedAt);
  EXPECT_LT(shown[10].atNs, movedAt + 2'000'000);         // within the retry after the end moved
  EXPECT_EQ(run.front.lastTold(Event::seeked), nullptr);  // waiting is not a seek
  expectPicturesAreTheRecords(run.front);
}

}  // namespace
}  // namespace player
