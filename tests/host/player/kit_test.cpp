// The front-end kit both editions share: the on-screen display's timings, the bar's model, key
// dispatch with its rule for held keys and the actions' names, the click rule, the times as
// m:ss.cc, the rule for redrawing an unchanged picture and the screenshot's name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <string>

#include "host/player/bar.hpp"
#include "host/player/clicks.hpp"
#include "host/player/keys.hpp"
#include "host/player/messages.hpp"
#include "host/player/osd.hpp"
#include "host/player/picture_rules.hpp"
#include "host/player/time_text.hpp"
#include "show/timeline.hpp"

namespace player {
namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(Kit, TimesAreTheNearestHundredthAndTheLengthIsTheRecordsAndTheClosingDelay) {
  EXPECT_EQ(timeOf(0), "0:00.00");
  EXPECT_EQ(timeOf(956), "0:13.66");
  EXPECT_EQ(timeOf(show::kFinalRecord), "1:00.40");
  EXPECT_EQ(showLength(), "1:08.09");
  EXPECT_EQ(formatTime(kShowLengthNs), "1:08.09");
  EXPECT_EQ(formatTime(59'995'000'000), "1:00.00");  // a half rounds up, over the minute
  EXPECT_EQ(startTimeOf(2500), "0:35.72");
  // Every record's time is within half a hundredth of its start, and reads back as a time.
  for (std::uint32_t r = 0; r <= show::kFinalRecord; ++r) {
    const auto m = parseMoment(timeOf(r));
    ASSERT_TRUE(m.has_value()) << r;
    const auto start = static_cast<std::int64_t>(periodStartNs(r));
    ASSERT_LE(std::llabs(static_cast<std::int64_t>(m->ns) - start), 5 * kMs) << r;
  }
}

TEST(Kit, AMessageStaysWhilePlayingThenFadesAndStaysWhileTheShowHolds) {
  OnScreenDisplay osd;
  EXPECT_FALSE(osd.at(0, false).visible());
  osd.say("Paused", 1000 * kMs);
  struct Case {
    std::int64_t atMs;
    bool holding;
    int opacity;
    std::int64_t changesMs;  // -1: never
  };
  const Case cases[] = {
      {1000, false, 256, 2500}, {2499, false, 256, 2500}, {2500, false, 256, 2500 + 16},
      {2750, false, 128, 2766}, {2990, false, 6, 3000},   {2750, true, 256, -1},
      {9000, true, 256, -1},    {3000, false, 0, -1},
  };
  for (const Case& c : cases) {
    const OnScreenDisplay::State s = osd.at(c.atMs * kMs, c.holding);
    EXPECT_EQ(s.messageOpacity256, c.opacity) << c.atMs;
    EXPECT_EQ(s.opacity256, c.opacity) << c.atMs;
    if (c.changesMs < 0)
      EXPECT_EQ(s.changesNs, kForever) << c.atMs;
    else
      EXPECT_NEAR(static_cast<double>(s.changesNs), static_cast<double>(c.changesMs * kMs),
                  1.0 * kMs)
          << c.atMs;
  }
  // Faded out, it is gone even when the show holds again.
  EXPECT_EQ(osd.at(3000 * kMs, true).message, "");
  // The notice about flashing stays longer; the help shows the whole display fully.
  osd.say("This show flashes", 0, kFlashingNoticeNs);
  EXPECT_EQ(osd.at(5999 * kMs, false).opacity256, 256);
  EXPECT_LT(osd.at(6250 * kMs, false).opacity256, 256);
  osd.toggleHelp();
  EXPECT_TRUE(osd.at(6250 * kMs, false).help);
  EXPECT_EQ(osd.at(6250 * kMs, false).opacity256, 256);
  EXPECT_LT(osd.at(6250 * kMs, false).messageOpacity256, 256);
  EXPECT_TRUE(osd.at(60'000 * kMs, false).visible());  // the help alone
  EXPECT_TRUE(osd.dismissHelp());
  EXPECT_FALSE(osd.dismissHelp());
  EXPECT_FALSE(osd.at(60'000 * kMs, false).visible());
  // An empty message changes nothing.
  osd.say("Saved", 0);
  osd.say("", 100 * kMs);
  EXPECT_EQ(osd.at(200 * kMs, false).message, "Saved");
}

TEST(Kit, TheFlashingNoticeShowsWhileTheTitleCardIsStillToCome) {
  const std::uint32_t end = show::sceneByKey("title")->endRecord();
  EXPECT_TRUE(flashingNoticeShows(0));
  EXPECT_TRUE(flashingNoticeShows(end - 1));
  EXPECT_FALSE(flashingNoticeShows(end));
  EXPECT_FALSE(flashingNoticeShows(show::kFinalRecord));
}

TEST(Kit, HeldKeysRepeatTheStepsAndSeeksAndNothingElse) {
  struct Case {
    const char* name;
    const char* plain;
    bool shift;
    bool repeat;
    bool paused;
    bool bound;
    std::optional<Action> action;
  };
  const Case cases[] = {
      {"Right", "Right", false, true, false, true, Action::seekForward},
      {"Right", "Right", false, true, true, true, Action::seekForward},  // paused too
      {".", ".", false, true, true, true, Action::stepForward},
      {"L", "L", false, true, false, true, Action::tenForward},
      {"J", "J", false, true, true, true, Action::tenBack},
      {"Left", "Left", false, true, false, true, Action::seekBack},
      {",", ",", false, true, false, true, Action::stepBack},
      {"Space", "Space", false, false, false, true, Action::togglePause},
      {"Space", "Space", false, true, false, true, std::nullopt},  // held: one toggle only
      {"F", "F", false, true, false, true, std::nullopt},
      {"Up", "Up", false, true, false, true, std::nullopt},
      {"<", ",", true, false, false, true, Action::slower},  // Shift+, on any layout
      {"Left", "Left", true, false, false, true, Action::playBackwards},
      {"Left", "Left", true, true, false, true, std::nullopt},
      {"?", "/", true, false, false, true, Action::toggleHelp},  // no Shift+/: the key as typed
      {"X", "X", false, false, false, false, std::nullopt},
      {"", "", false, false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const KeyOutcome out =
        dispatchKey({c.name, c.plain, c.shift, false, c.repeat}, c.paused, Edition::page);
    EXPECT_EQ(out.bound, c.bound) << c.name;
    EXPECT_EQ(out.action, c.action) << c.name << (c.repeat ? " held" : "");
  }
  const KeyOutcome digit = dispatchKey({"7", "7", false, false, false}, false, Edition::window);
  EXPECT_EQ(digit.action, Action::toTenth);
  EXPECT_EQ(digit.digit, 7);
}

TEST(Kit, PlayingBackwardsEndsWhenItsKeyOrShiftIsLetGo) {
  for (const char* up : {"Left", "Shift"}) {
    HeldKey held;
    EXPECT_FALSE(held.released(up)) << "nothing held";
    held.pressed({"Right", "Right", false, false, false}, Action::seekForward);
    EXPECT_FALSE(held.released("Right")) << "a key that does not play backwards";
    held.pressed({"Left", "Left", true, false, false}, Action::playBackwards);
    EXPECT_FALSE(held.released("Right"));
    EXPECT_TRUE(held.released(up));
    EXPECT_FALSE(held.released(up)) << "once";
  }
  EXPECT_EQ(phaseName(Phase::playing), "playing");
  EXPECT_EQ(phaseName(Phase::closingDelay), "closing");
  EXPECT_EQ(phaseName(Phase::ended), "ended");
}

TEST(Kit, EveryActionHasItsOwnNameAndThePagesTableNamesActionsByName) {
  std::set<std::string> names;
  for (Action a : allActions()) {
    const std::string name(actionName(a));
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    EXPECT_EQ(actionNamed(name), a) << name;
  }
  EXPECT_EQ(actionNamed("noSuchAction"), std::nullopt);
  const std::string json = keyMapJson();
  std::smatch m;
  EXPECT_FALSE(std::regex_search(json, m, std::regex("\"(playing|paused)\":[0-9]"))) << json;
  const std::regex named("\"(playing|paused)\":\"([A-Za-z]+)\"");
  int count = 0;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), named);
       it != std::sregex_iterator(); ++it, ++count)
    EXPECT_TRUE(actionNamed((*it)[2].str()).has_value()) << (*it)[2].str();
  EXPECT_GT(count, 20);
}

TEST(Kit, AClickPausesOnlyOnceTheDoubleClickTimeHasPassedAndADoubleClickNever) {
  constexpr std::int64_t d = kDoubleClickNs;
  {  // a single click: due after the double-click time, not before, and once
    ClickRule r;
    EXPECT_EQ(r.click(1000, 10, 10), ClickRule::Click::waiting);
    EXPECT_EQ(r.wakeNs(), 1000 + d);
    EXPECT_FALSE(r.due(1000 + d - 1));
    EXPECT_TRUE(r.due(1000 + d));
    EXPECT_FALSE(r.due(1000 + 2 * d));
    EXPECT_EQ(r.wakeNs(), kForever);
  }
  {  // a double click: fullscreen at the second, and the first never pauses
    ClickRule r;
    r.click(0, 10, 10);
    EXPECT_FALSE(r.due(d / 2));
    EXPECT_EQ(r.click(d / 2, 12, 11), ClickRule::Click::doubleClick);
    for (std::int64_t t = d / 2; t < 10 * d; t += d / 4) EXPECT_FALSE(r.due(t)) << t;
    // A third click starts again.
    EXPECT_EQ(r.click(d, 12, 11), ClickRule::Click::waiting);
  }
  {  // a second click too far away is a first click of its own; the one before is dropped
    ClickRule r;
    r.click(0, 10, 10);
    EXPECT_EQ(r.click(d / 2, 10 + kDoubleClickDistance, 10), ClickRule::Click::waiting);
    EXPECT_FALSE(r.due(d));
    EXPECT_TRUE(r.due(d / 2 + d));
    EXPECT_FALSE(r.due(d / 2 + d));
  }
  {  // a second click after the time is no double click; the first, due already, still counts
    ClickRule r;
    r.click(0, 10, 10);
    EXPECT_EQ(r.click(d + 1, 10, 10), ClickRule::Click::waiting);
    EXPECT_EQ(r.wakeNs(), 0);
    EXPECT_TRUE(r.due(d + 1));
    EXPECT_FALSE(r.due(d + 1));
    EXPECT_TRUE(r.due(2 * d + 1));
  }
}

TEST(Kit, TheBarSpansTheShowsClockMarksEachSceneAndThePointerPicksTheMomentUnderIt) {
  const std::vector<BarMark> marks = barMarks();
  ASSERT_EQ(marks.size(), 7u);
  EXPECT_EQ(marks[0].first, 0u);
  EXPECT_EQ(marks[2].name, "Orbiting blocks");
  EXPECT_EQ(marks[2].first, show::sceneByKey("orbit")->firstRecord);
  EXPECT_EQ(marks[2].title, "3. Orbiting blocks (" + timeOf(marks[2].first) + ")");
  // The width is the clock with the closing delay: the scenes take 60.4 of its 68.09 s.
  for (const BarMark& m : marks)
    EXPECT_DOUBLE_EQ(m.at, double(clockOf(m.first)) / double(kClockLengthNs)) << m.name;
  const BarStretch closing = barClosing();
  EXPECT_DOUBLE_EQ(closing.at, 60.4 / 68.089557);
  EXPECT_EQ(closing.label, "Closing");
  EXPECT_EQ(closing.title, "Closing delay: the final picture held for 7.69 s");
  EXPECT_EQ(barRecords(), show::kShowRecords);
  // Every record's moment comes back from where its knob stands.
  for (std::uint32_t r = 0; r < barRecords(); ++r)
    ASSERT_EQ(recordAtClock(barClockAt(barFraction(clockOf(r)))), r);
  EXPECT_EQ(barClockAt(-0.5), 0);
  EXPECT_EQ(barClockAt(1.5), kClockLengthNs);
  EXPECT_EQ(barClockAt(1.0), kClockLengthNs);
  EXPECT_EQ(barClockAt(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(barFraction(kClockLengthNs + 1), 1.0);
  EXPECT_EQ(barFraction(-1), 0.0);
  EXPECT_EQ(barTime(clockOf(956)), "0:13.66 / 1:08.09");
  EXPECT_EQ(barValueText(clockOf(956)), "0:13.66 of 1:08.09");
  EXPECT_EQ(barTime(kClockLengthNs), "1:08.09 / 1:08.09");
  EXPECT_EQ(previewLabel(clockOf(1268)), "0:18.11 Orbiting blocks");
  // In the closing delay the label names the moment, not the delay's one record.
  EXPECT_EQ(previewLabel(65'000'000'000), "1:05.00 Closing delay");
}

TEST(Kit, AnUnchangedPictureIsDrawnAgainOnlyWhereAFilterOrADisplayIsOrWasOverIt) {
  struct Step {
    bool changed, filtered, overlay, draws;
  };
  const Step steps[] = {
      {true, false, false, true},                                // a new picture
      {false, false, false, false},                              // the same again: skipped
      {false, true, false, true},                                // a filter changes this record
      {false, false, false, true},                               // and changed the one on screen
      {false, false, false, false}, {false, false, true, true},  // a message over it
      {false, false, true, true},                                // (its fade)
      {false, false, false, true},                               // gone: drawn without it
      {false, false, false, false},
  };
  RedrawRule rule;
  int i = 0;
  for (const Step& s : steps)
    EXPECT_EQ(rule.draw(s.changed, s.filtered, s.overlay), s.draws) << i++;
}

TEST(Kit, AScreenshotIsNamedByItsRecordInFiveDigits) {
  EXPECT_EQ(screenshotName(0), "intro-retrace-00000.png");
  EXPECT_EQ(screenshotName(956), "intro-retrace-00956.png");
  EXPECT_EQ(screenshotName(show::kFinalRecord), "intro-retrace-04228.png");
  EXPECT_EQ(screenshotSaved(screenshotName(956)), "Saved intro-retrace-00956.png");
}

}  // namespace
}  // namespace player
