#include "show/show_sequence.hpp"

#include "machine/machine.hpp"
#include "scenes/dot_grid.hpp"
#include "scenes/orbit_feedback.hpp"
#include "scenes/palette_cycle.hpp"
#include "scenes/point_light.hpp"
#include "scenes/zoom.hpp"
#include "show/timeline.hpp"
#include "text/bitmap_text.hpp"
#include "text/title_card.hpp"
#include "text/wave_scroller.hpp"

namespace show {
namespace {
constexpr std::uint8_t kPresents[] = {'p', 'r', 'e', 's', 'e', 'n', 't', 's', 0, 0};
}

void pausePicture(machine::Machine& m, int n) {
  for (int i = 0; i < n; ++i) m.vga.waitNextRetrace();
}

void closingDelay() {
  volatile std::uint32_t counter = kClosingDelayCount;
  while (counter != 0) counter = counter - 1;
}

void ShowSequence(machine::Machine& m, assets::FileService& files) {
  display::Vga& vga = m.vga;
  vga.setMode13h();
  assets::loadDataFiles(files, m.FontTable, m.WaveTable);
  // Drawn in colour 0 on the blank screen, so it cannot be told from the background.
  text::drawString(vga, m.FontTable, kPresents, 21, 100, 0, 1);
  text::TitleCard(m);
  pausePicture(m, kTitlePauseRetraces);
  vga.setDacEntry(0, {0, 0, 0});
  m.ScrollerState.scrollColour = 1;
  m.ScrollerState.scrollFramesLeft = 600;
  m.ScrollerState.scrollText = text::kScrollText;
  text::WaveScroller(m);
  pausePicture(m, kScenePauseRetraces);
  vga.clearScreen();
  scenes::OrbitFeedbackScene(m);
  vga.clearScreen();
  pausePicture(m, kScenePauseRetraces);
  scenes::PaletteCycleScene(m);
  vga.clearScreen();
  pausePicture(m, kScenePauseRetraces);
  scenes::DotGridScene(m);
  vga.clearScreen();
  pausePicture(m, kScenePauseRetraces);
  scenes::PointLightScene(m);
  vga.clearScreen();
  pausePicture(m, kScenePauseRetraces);
  scenes::ZoomScene(m);
  vga.clearScreen();
  vga.announceClosingDelay();
  closingDelay();
}

}  // namespace show
