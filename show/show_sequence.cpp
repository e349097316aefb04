/*
 * Plays the entries of kScenes in order, so scene order, clears and pauses are changed in that
 * table. The data files are loaded before the first text is drawn from the font. A StopShow thrown
 * in a wait passes straight through to runShow.
 */
#include "show/show_sequence.hpp"

#include "machine/machine.hpp"
#include "show/scene_list.hpp"
#include "show/timeline.hpp"
#include "text/bitmap_text.hpp"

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
  for (const Scene& scene : kScenes) {
    if (scene.clearBefore) vga.clearScreen();
    scene.play(m);
    if (scene.clearAfter) vga.clearScreen();
    pausePicture(m, static_cast<int>(scene.pauseAfterRetraces));
  }
  // Comes before the count, so a host that throws here skips it.
  vga.announceClosingDelay();
  closingDelay();
}

void playWaveScroller(machine::Machine& m) {
  m.vga.setDacEntry(0, {0, 0, 0});
  m.ScrollerState.scrollColour = 1;
  // Must match the scroller's lengthRecords in kScenes, or the timeline's later records shift.
  m.ScrollerState.scrollFramesLeft = 600;
  m.ScrollerState.scrollText = text::kScrollText;
  text::WaveScroller(m);
}

}  // namespace show
