#include "show/show_sequence.hpp"

#include "scenes/dot_grid.hpp"
#include "scenes/orbit_feedback.hpp"
#include "scenes/palette_cycle.hpp"
#include "scenes/point_light.hpp"
#include "scenes/zoom.hpp"
#include "show/context.hpp"
#include "text/bitmap_text.hpp"
#include "text/title_card.hpp"
#include "text/wave_scroller.hpp"

namespace show {
namespace {
constexpr std::uint8_t kPresents[] = {'p', 'r', 'e', 's', 'e', 'n', 't', 's', 0, 0};
}

void pausePicture(Context& c, int n) {
  for (int i = 0; i < n; ++i) c.vga.waitNextRetrace();
}

void closingDelay() {
  volatile std::uint32_t counter = kClosingDelayCount;
  while (counter != 0) counter = counter - 1;
}

void ShowSequence(Context& c, assets::FileService& files) {
  display::Vga& vga = c.vga;
  vga.setMode13h();
  assets::loadDataFiles(files, c.FontTable, c.WaveTable);
  // Drawn in colour 0 on the blank screen, so it cannot be told from the background.
  text::drawString(vga, c.FontTable, kPresents, 21, 100, 0, 1);
  text::TitleCard(c);
  pausePicture(c, 20);
  vga.setDacEntry(0, {0, 0, 0});
  c.ScrollerState.scrollColour = 1;
  c.ScrollerState.scrollFramesLeft = 600;
  c.ScrollerState.scrollText = text::kScrollText;
  text::WaveScroller(c);
  pausePicture(c, 120);
  vga.clearScreen();
  scenes::OrbitFeedbackScene(c);
  vga.clearScreen();
  pausePicture(c, 120);
  scenes::PaletteCycleScene(c);
  vga.clearScreen();
  pausePicture(c, 120);
  scenes::DotGridScene(c);
  vga.clearScreen();
  pausePicture(c, 120);
  scenes::PointLightScene(c);
  vga.clearScreen();
  pausePicture(c, 120);
  scenes::ZoomScene(c);
  vga.clearScreen();
  vga.announceClosingDelay();
  closingDelay();
}

}  // namespace show
