// The key map both editions share: which action each key names in each state, where the moves
// land, the help text, and that the README lists every key as the help does.
#include "host/player/keymap.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/player/messages.hpp"
#include "show/timeline.hpp"

namespace player {
namespace {

// Shift is part of the key's name ("Shift+,") while Alt travels as a flag, so a row spells the
// first into the string and sets the second beside it. An expected nullopt means the key does
// nothing in that edition.
TEST(KeyMap, EachKeyNamesItsActionInEachStateAndEdition) {
  struct Case {
    const char* key;
    bool alt;
    // No key's action differs between its playing and paused rows; the pairs for Right, Left, L
    // and the full stop pin that seeking and stepping work in both states.
    bool paused;
    Edition edition;
    std::optional<Action> expected;
  };
  const Case cases[] = {
      {"Space", false, false, Edition::window, Action::togglePause},
      {"K", false, true, Edition::page, Action::togglePause},
      {"Right", false, false, Edition::both, Action::seekForward},
      {"Right", false, true, Edition::both, Action::seekForward},  // paused too, as in players
      {"Left", false, false, Edition::both, Action::seekBack},
      {"Left", false, true, Edition::both, Action::seekBack},
      {"L", false, false, Edition::window, Action::tenForward},
      {"L", false, true, Edition::page, Action::tenForward},
      {"J", false, true, Edition::window, Action::tenBack},
      {"K", false, false, Edition::window, Action::togglePause},
      {".", false, false, Edition::window, Action::stepForward},
      {",", false, false, Edition::window, Action::stepBack},
      {".", false, true, Edition::page, Action::stepForward},
      {"Up", false, false, Edition::page, Action::minuteForward},
      {"Down", false, true, Edition::page, Action::minuteBack},
      {"PageDown", false, false, Edition::window, Action::nextScene},
      {"PageUp", false, false, Edition::window, Action::previousScene},
      {"Home", false, false, Edition::window, Action::toStart},
      {"End", false, false, Edition::window, Action::toEnd},
      {"7", false, false, Edition::page, Action::toTenth},
      {"F", false, false, Edition::window, Action::toggleFullscreen},
      {"F11", false, false, Edition::page, Action::toggleFullscreen},
      {"Enter", true, false, Edition::window, Action::toggleFullscreen},
      {"Enter", false, false, Edition::window, std::nullopt},
      {"Escape", false, false, Edition::window, Action::leaveFullscreenOrQuit},
      {"Escape", false, false, Edition::page, Action::leaveFullscreen},
      {"Q", false, false, Edition::window, Action::quit},
      {"Q", false, false, Edition::page, std::nullopt},  // a page cannot quit
      {"F12", false, false, Edition::window, Action::screenshot},
      {"F12", false, false, Edition::page, std::nullopt},  // the browser's own key
      {"S", false, false, Edition::page, Action::screenshot},
      {"H", false, false, Edition::window, Action::toggleHelp},
      {"?", false, true, Edition::page, Action::toggleHelp},
      {"F1", false, false, Edition::window, Action::toggleHelp},
      {"R", false, false, Edition::window, Action::toggleFlashing},
      {"R", false, true, Edition::page, Action::toggleFlashing},
      {"[", false, false, Edition::window, Action::slower},
      {"Shift+,", false, true, Edition::page, Action::slower},
      {"]", false, false, Edition::page, Action::faster},
      {"Shift+.", false, false, Edition::window, Action::faster},
      {"Backspace", false, false, Edition::window, Action::normalSpeed},
      {"Shift+Left", false, false, Edition::window, Action::playBackwards},
      {"Shift+Left", false, true, Edition::page, Action::playBackwards},
      {"A", false, false, Edition::window, Action::cycleLoop},
      {"Shift+A", false, false, Edition::page, Action::loopScene},
      {"Shift+L", false, false, Edition::page, std::nullopt},  // the front end then looks up L
      {"X", false, false, Edition::window, std::nullopt},
  };
  for (const Case& c : cases) {
    // Reset for each row, so a digit left by an earlier key cannot pass for this one's; -1 equals
    // no digit key's value.
    int digit = -1;
    EXPECT_EQ(actionFor(c.key, c.alt, c.paused, c.edition, &digit), c.expected)
        << c.key << (c.alt ? " with Alt" : "") << (c.paused ? ", paused" : "")
        << (c.edition == Edition::page ? ", page" : ", window");
    // Only toTenth carries a digit, so the out parameter is compared for that action alone: "7"
    // must give 7.
    if (c.expected == Action::toTenth) {
      EXPECT_EQ(digit, c.key[0] - '0');
    }
  }
}

// The scene starts come from the timeline, so the expected landings move with it if scenes are
// retimed; only the small offsets in the rows are fixed.
TEST(KeyMap, SceneAndTenthMovesLandOnTheTimelinesRecords) {
  const std::int64_t orbit = show::sceneByKey("orbit")->firstRecord;
  const std::int64_t scroller = show::sceneByKey("scroller")->firstRecord;
  const std::int64_t zoom = show::sceneByKey("zoom")->firstRecord;
  struct Case {
    std::int64_t from, next, previous;
  };
  // Ten records past a scene's start (0.14 s at 70 records a second) still go back to the scene
  // before, while 50 (0.71 s) return to this scene's own start, so the limit must stay between
  // them. Both ends hold: back from 0 stays at 0, and on from the final record stays there.
  const Case cases[] = {
      {0, scroller, 0},
      {scroller - 1, scroller, 0},            // in the pause after the title card
      {scroller, orbit, 0},                   // at a scene's start: the one before
      {scroller + 10, orbit, 0},              // just past it, too
      {scroller + 100, orbit, scroller},      // further in: this scene's start
      {zoom + 50, show::kFinalRecord, zoom},  // the last scene: on to the final picture
      {show::kFinalRecord, show::kFinalRecord, zoom},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sceneStartAfter(c.from), c.next) << c.from;
    EXPECT_EQ(sceneStartBefore(c.from), c.previous) << c.from;
  }
}

TEST(KeyMap, TheDigitsAreTenthsOfTheWholeClockClosingDelayIncluded) {
  // 5 is the middle of 1:08.09, not of the 1:00.40 of the records; 9 lies in the closing delay.
  struct Case {
    int digit;
    std::int64_t ns;
    // The record is the one showing at that moment, so it rounds down: 6.8089557 s at 70 records a
    // second is 476.6, giving 476. The time text beside it rounds to the nearest hundredth
    // instead, giving 0:06.81.
    std::int64_t record;
    const char* time;
  };
  const Case cases[] = {
      {0, 0, 0, "0:00.00"},
      {1, 6'808'955'700, 476, "0:06.81"},
      {5, 34'044'778'500, 2383, "0:34.04"},
      {8, 54'471'645'600, 3813, "0:54.47"},
      {9, 61'280'601'300, show::kFinalRecord, "1:01.28"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tenthOfTheShow(c.digit), c.ns) << c.digit;
    EXPECT_EQ(recordAtClock(tenthOfTheShow(c.digit)), c.record) << c.digit;
    EXPECT_EQ(clockTime(tenthOfTheShow(c.digit)), c.time) << c.digit;
  }
  // The help says the whole length it divides.
  bool listed = false;
  // listed starts false, so a help without a "0-9" row fails just as a row with the wrong length
  // does.
  for (const KeyRow& row : keyRows(Edition::window))
    if (row.keys == "0-9") listed = row.what.find(showLength()) != std::string::npos;
  EXPECT_TRUE(listed) << "the digits' line does not name " << showLength();
}

TEST(KeyMap, TheClockMapsRecordsAndTheClosingDelayOntoOneTime) {
  // Every record is tried because a record lasts 1/70 s, which is no whole number of nanoseconds:
  // a start plus one record's time can miss the next start by a rounding step and must still land
  // on the right record.
  for (std::int64_t k = 0; k <= show::kFinalRecord; ++k) {
    ASSERT_EQ(recordAtClock(clockOf(k)), k);
    // Moves by a record's time land on the record that many on, either way.
    ASSERT_EQ(recordAtClock(clockOf(k) + clockOf(1)),
              std::min<std::int64_t>(k + 1, show::kFinalRecord));
    // 350 records are 5 s. For k below 350 the sum is negative, and recordAtClock must hold it at
    // record 0.
    ASSERT_EQ(recordAtClock(clockOf(k) + clockOf(-350)), std::max<std::int64_t>(k - 350, 0));
  }
  EXPECT_EQ(clockOf(show::kFinalRecord), kClosingDelayStartNs);
  EXPECT_EQ(recordAtClock(kClockLengthNs), show::kFinalRecord);
  EXPECT_EQ(showLength(), "1:08.09");
  EXPECT_EQ(clockTime(kClosingDelayStartNs + 3'000'000'000), "1:03.40");
}

TEST(KeyMap, TheMessagesGiveTheTimeTheLengthTheSceneAndTheRetrace) {
  Status s;
  s.record = 1268;
  s.clockNs = clockOf(1268);
  s.paused = true;
  EXPECT_EQ(messageFor(Event::paused, s),
            "Paused 0:18.11 / 1:08.09 - Orbiting blocks - retrace 1268");
  s.paused = false;
  // The first word follows the paused flag, not the event: the same seek would not read "Playing"
  // while paused.
  EXPECT_EQ(messageFor(Event::seeked, s),
            "Playing 0:18.11 / 1:08.09 - Orbiting blocks - retrace 1268");
  // A held key's event gives an empty message, which the on-screen display ignores, so the message
  // already up stays.
  EXPECT_EQ(messageFor(Event::held, s), "");
  EXPECT_EQ(windowTitle(s), "intro - Orbiting blocks");
  // Only the record changes here and clockNs still points at 1268, so the title must take its step
  // from the record. "Pause" is that step's name; "(paused)" is the player's state.
  s.record = 520;
  s.paused = true;
  EXPECT_EQ(windowTitle(s), "intro - Pause (paused)");
  s.record = show::kFinalRecord;
  EXPECT_EQ(stepName(s.record), "Closing delay");
  // In the closing delay the time runs on from 1:00.40, and the end says the whole length.
  s.phase = Phase::closingDelay;
  // 60.40 s plus 2.5 s reads 1:02.90 while the retrace stays at 4228, so within the delay the time
  // can only come from clockNs.
  s.clockNs = kClosingDelayStartNs + 2'500'000'000;
  EXPECT_EQ(messageFor(Event::paused, s),
            "Paused 1:02.90 / 1:08.09 - Closing delay - retrace 4228");
  s.phase = Phase::ended;
  s.clockNs = kClockLengthNs;
  EXPECT_EQ(messageFor(Event::ended, s),
            "The end 1:08.09 / 1:08.09 - Closing delay - retrace 4228");
  // paused is still true from above; the ended phase takes precedence in the title.
  EXPECT_EQ(windowTitle(s), "intro - Closing delay (the end)");
  EXPECT_EQ(timeOf(0), "0:00.00");
  EXPECT_EQ(timeOf(956), "0:13.66");
  EXPECT_EQ(timeOf(4228), "1:00.40");
}

TEST(KeyMap, TheReadmeListsEveryKeyAsTheHelpDoes) {
  // INTRO_SOURCE_DIR must be defined by the build as a string literal. If the README cannot be
  // opened the text stays empty and the help's lines are reported as not listed.
  std::ifstream in(std::string(INTRO_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  std::istringstream help(keyHelp(Edition::window) + keyHelp(Edition::page));
  for (std::string line; std::getline(help, line);) {
    // getline drops the line's end, so it is put back: a README line that carries on after the
    // help's words does not match, though one with something before them does.
    EXPECT_NE(readme.str().find(line + "\n"), std::string::npos)
        << "README.md does not list the key line \"" << line << "\"";
  }
}

}  // namespace
}  // namespace player
