// The keys of both editions, in one table: the window and the page look keys up here, and
// `intro --help`, the README and the help overlay list them from it.
//
// Keys are named as the table lists them ("Space", "Right", "PageUp", "F11", "K", ".", "?"); each
// edition turns its own key events into these names (a letter is its upper case). With Shift held,
// a front end looks up "Shift+" and the name first ("Shift+Left", "Shift+,", "Shift+A"), then the
// name alone. The mouse wheel's notches are keys of the window's: "Wheel up" (away from the user)
// seeks on, "Wheel down" back, as in mpv.
//
// The keys are those that users of video players reach for: the arrows always seek 5 s (paused
// too), J and L 10 s, K and Space pause, `,` and `.` step one retrace, as on YouTube and in mpv.
// The loop is on A (A, then A again: the loop's ends; a third time clears it), not on mpv's `l`:
// YouTube's L, 10 s on, is what users of both reach for to skip, and A is free in both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/player/player.hpp"

namespace player {

enum class Action {
  togglePause,
  stepForward,
  stepBack,
  seekForward,    // 5 s
  seekBack,       // 5 s
  minuteForward,  // 1 min
  minuteBack,     // 1 min
  nextScene,      // the next scene's first record
  previousScene,  // this scene's first record, or the one before when just past it
  toStart,        // record 0
  toEnd,          // the final record
  toTenth,        // digit n: n tenths of the show's clock (with the closing delay)
  toggleFullscreen,
  leaveFullscreenOrQuit,
  leaveFullscreen,
  quit,
  screenshot,
  toggleHelp,
  toggleFlashing,  // reduced flashing on / off
  toggleStats,     // the statistics overlay on / off
  slower,          // the next slower speed, down to 1/8x
  faster,          // the next faster speed, up to 4x
  normalSpeed,     // 1x
  playBackwards,   // while the key is held (the front end ends it when the key comes up)
  cycleLoop,       // loop start, then end, then none
  loopScene,       // loop the scene on screen, or no loop
  tenForward,      // 10 s
  tenBack,         // 10 s
};

enum class Edition : std::uint8_t { window = 1, page = 2, both = 3 };

struct Binding {
  std::array<std::string_view, 4> keys;  // up to four names; empty ones are unused
  Action whilePlaying;
  Action whilePaused;
  Edition edition;
  std::string_view what;   // as the help lists it
  std::string_view brief;  // in a few words, for the help's short form on a small screen
};

// Seeks and steps move by these amounts.
inline constexpr std::int64_t kSeekRetraces = 5 * show::kRetracesPerSecond;
inline constexpr std::int64_t kTenSecondRetraces = 10 * show::kRetracesPerSecond;
inline constexpr std::int64_t kMinuteRetraces = 60 * show::kRetracesPerSecond;

inline constexpr std::array<Binding, 30> kKeyMap = {{
    {{"Space", "K"},
     Action::togglePause,
     Action::togglePause,
     Edition::both,
     "pause / resume",
     "pause"},
    {{"Right"}, Action::seekForward, Action::seekForward, Edition::both, "5 s on", "5 s on"},
    {{"Left"}, Action::seekBack, Action::seekBack, Edition::both, "5 s back", "5 s back"},
    {{"Wheel up"}, Action::seekForward, Action::seekForward, Edition::window, "5 s on", "5 s on"},
    {{"Wheel down"}, Action::seekBack, Action::seekBack, Edition::window, "5 s back", "5 s back"},
    {{"L"}, Action::tenForward, Action::tenForward, Edition::both, "10 s on", "10 s on"},
    {{"J"}, Action::tenBack, Action::tenBack, Edition::both, "10 s back", "10 s back"},
    {{"."},
     Action::stepForward,
     Action::stepForward,
     Edition::both,
     "pause, one retrace on",
     "step on"},
    {{","},
     Action::stepBack,
     Action::stepBack,
     Edition::both,
     "pause, one retrace back",
     "step back"},
    {{"Up"}, Action::minuteForward, Action::minuteForward, Edition::both, "1 min on", "1 min on"},
    {{"Down"}, Action::minuteBack, Action::minuteBack, Edition::both, "1 min back", "1 min back"},
    {{"PageDown"}, Action::nextScene, Action::nextScene, Edition::both, "next scene", "next scene"},
    {{"PageUp"},
     Action::previousScene,
     Action::previousScene,
     Edition::both,
     "start of this scene / previous scene",
     "previous scene"},
    {{"Home"}, Action::toStart, Action::toStart, Edition::both, "the start", "the start"},
    {{"End"}, Action::toEnd, Action::toEnd, Edition::both, "the final picture", "the end"},
    {{"0-9"},
     Action::toTenth,
     Action::toTenth,
     Edition::both,
     "jump to n/10 of the show's 1:08.09",
     "n tenths of the show"},
    {{"F", "F11", "Alt+Enter", "double-click"},
     Action::toggleFullscreen,
     Action::toggleFullscreen,
     Edition::both,
     "fullscreen on / off",
     "fullscreen"},
    {{"Escape"},
     Action::leaveFullscreenOrQuit,
     Action::leaveFullscreenOrQuit,
     Edition::window,
     "leave fullscreen; windowed: quit",
     "leave fullscreen / quit"},
    {{"Escape"},
     Action::leaveFullscreen,
     Action::leaveFullscreen,
     Edition::page,
     "leave fullscreen",
     "leave fullscreen"},
    {{"[", "Shift+,"},
     Action::slower,
     Action::slower,
     Edition::both,
     "slower (down to 1/8x)",
     "slower"},
    {{"]", "Shift+."},
     Action::faster,
     Action::faster,
     Edition::both,
     "faster (up to 4x)",
     "faster"},
    {{"Backspace"},
     Action::normalSpeed,
     Action::normalSpeed,
     Edition::both,
     "normal speed",
     "normal speed"},
    {{"Shift+Left"},
     Action::playBackwards,
     Action::playBackwards,
     Edition::both,
     "play backwards while held",
     "backwards (hold)"},
    {{"A"},
     Action::cycleLoop,
     Action::cycleLoop,
     Edition::both,
     "A-B loop: set start, end, clear",
     "A-B loop"},
    {{"Shift+A"},
     Action::loopScene,
     Action::loopScene,
     Edition::both,
     "loop this scene / clear",
     "loop the scene"},
    {{"R"},
     Action::toggleFlashing,
     Action::toggleFlashing,
     Edition::both,
     "reduced flashing on / off",
     "reduced flashing"},
    {{"I"},
     Action::toggleStats,
     Action::toggleStats,
     Edition::both,
     "statistics on / off",
     "statistics"},
    {{"Q"}, Action::quit, Action::quit, Edition::window, "quit", "quit"},
    {{"F12", "S"},
     Action::screenshot,
     Action::screenshot,
     Edition::window,
     "save the picture as PNG in the current directory",
     "save PNG"},
    {{"S"},
     Action::screenshot,
     Action::screenshot,
     Edition::page,
     "save the picture as PNG",
     "save PNG"},
}};

// The help overlay's key, listed with the others.
inline constexpr Binding kHelpBinding = {{"H", "?", "F1"}, Action::toggleHelp, Action::toggleHelp,
                                         Edition::both,    "this help",        "this help"};

// The action of the key named `key` in `edition`, with Alt held or not, paused or not. Digits
// come back as toTenth with their value in `digit`.
std::optional<Action> actionFor(std::string_view key, bool alt, bool paused, Edition edition,
                                int* digit = nullptr);

// Carries out a player action (pause, steps, seeks); false for the front end's own actions
// (fullscreen, quit, screenshot, help), which it carries out itself.
bool perform(Player& player, Action action, int digit = 0);

// The record each move lands on from `record` (the player's landing record).
std::int64_t sceneStartAfter(std::int64_t record);
std::int64_t sceneStartBefore(std::int64_t record);
// Digit n's moment: n tenths of the show's clock, closing delay included (5: 0:34.04, half of
// 1:08.09; 9: 1:01.28, in the closing delay).
std::int64_t tenthOfTheShow(int digit);

// The key list, one line a binding ("  Space, K          pause / resume"), for `edition`.
// The rows of the key list of one edition: the key names joined by ", ", and what they do.
struct KeyRow {
  std::string keys;
  std::string what;
  std::string brief;  // the short form's words
};
std::vector<KeyRow> keyRows(Edition edition);
std::string keyHelp(Edition edition);

}  // namespace player
