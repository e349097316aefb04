// The scenes of the show, one entry each: the one list that the show's sequence plays, the
// timeline lays out (show/timeline.hpp), and the help, the names a user types, the contact sheet,
// the chapters, the player's bar and the tests read. A new scene is its own files (the routine,
// in scenes/ or text/) and one entry here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "scenes/dot_grid.hpp"
#include "scenes/orbit_feedback.hpp"
#include "scenes/palette_cycle.hpp"
#include "scenes/point_light.hpp"
#include "scenes/zoom.hpp"
#include "text/title_card.hpp"
#include "text/wave_scroller.hpp"

namespace machine {
struct Machine;
}

namespace show {

// The pauses between the scenes, in retraces: the picture stays as it is.
inline constexpr std::uint32_t kTitlePauseRetraces = 20;   // after the title card
inline constexpr std::uint32_t kScenePauseRetraces = 120;  // after each later scene but the last

// One scene as the show plays it and the program names it.
struct Scene {
  std::string_view key;              // "title", "scroller", "orbit", ...: what --scene takes
  std::string_view name;             // "Title card", ...: the bar, the chapters, the sheet
  std::uint32_t lengthRecords = 0;   // the retrace waits of its routine run alone
  std::uint32_t pauseAfterRetraces;  // the pause that follows it (0: none)
  bool clearBefore = false;          // the screen cleared before the routine starts
  bool clearAfter = false;           // the screen cleared when the routine has ended
  void (*play)(machine::Machine&);   // the routine, with what it sets up for itself
  std::uint32_t sheetRecordsIn = 0;  // the contact sheet's picture: records after its first
};

// The wave scroller as the show starts it: colour 0 black, then the text in colour 1 for 600
// steps.
void playWaveScroller(machine::Machine& m);

// The scenes in the order they play.
inline constexpr std::array<Scene, 7> kScenes = {{
    {"title", "Title card", 512, kTitlePauseRetraces, false, false, text::TitleCard, 300},
    {"scroller", "Wave scroller", 600, kScenePauseRetraces, false, false, playWaveScroller, 88},
    {"orbit", "Orbiting blocks", 500, kScenePauseRetraces, true, true, scenes::OrbitFeedbackScene,
     448},
    {"palette", "Palette cycling", 500, kScenePauseRetraces, false, true, scenes::PaletteCycleScene,
     228},
    {"grid", "Rotating dot grid", 400, kScenePauseRetraces, false, true, scenes::DotGridScene, 8},
    {"light", "Point-light logo", 900, kScenePauseRetraces, false, true, scenes::PointLightScene,
     88},
    {"zoom", "Zoom", 196, 0, false, true, scenes::ZoomScene, 88},
}};

}  // namespace show
