/*
 * Gathers the pacing figures of a window run and turns them into text, either lines for the
 * statistics overlay or one line on stderr. Both take the player's PacingSummary and ask the
 * window for its renderer and refresh rate. The final report gives differences, so the clock and
 * processorSeconds() must be read into PacingRun when the run starts.
 */
#include "host/desktop/pacing_report.hpp"

#include <SDL.h>
#include <sys/resource.h>

#include <cstdio>

#include "host/desktop/wall_clock.hpp"
#include "host/desktop/window.hpp"

namespace desktop {

double processorSeconds() {
  // RUSAGE_SELF adds up all threads of the process, so the store's fill on its own thread is in
  // the total.
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

std::vector<std::string> windowStatistics(const player::Player& player, const Window& window,
                                          std::uint64_t presented) {
  const player::PacingSummary pacing = player.pacing();
  player::PresentationStats stats;
  stats.refreshHz = window.refreshHz();
  // SDL gives null when no video driver is running, and a null pointer must not reach the string
  // concatenation.
  const char* driver = SDL_GetCurrentVideoDriver();
  stats.path = window.rendererName() + ", " + (driver != nullptr ? driver : "no driver");
  stats.presented = presented;
  stats.dropped = pacing.missed;
  stats.shownTwice = static_cast<std::uint64_t>(
      player::refreshesRepeated(static_cast<std::int64_t>(pacing.waits), stats.refreshHz));
  stats.deadlineP99Ns = pacing.p99Ns;
  stats.speedEighths = player.status().speedEighths;
  return player::statisticsLines(stats);
}

void reportPacing(const player::PacingSummary& s, const Window& window, const PacingRun& run) {
  const double wall = static_cast<double>(nowNs() - run.startNs) / 1e9;
  // The share printed below is of one processor, so several busy threads can pass 100%: 3 s of
  // processor time in 2 s of wall time prints 150%.
  const double cpu = processorSeconds() - run.processorAtStart;
  std::fprintf(stderr,
               "intro: pacing: driver %s, renderer %s, output %dx%d, picture %dx%d, display %d Hz; "
               "%llu waits, %llu missed; deadline error p50 %.1f us, p99 %.1f us, max %.1f us; "
               "%llu pictures presented; processor %.2f s of %.2f s wall (%.2f%%), the store's "
               "fill and the flash count %.2f s of it\n",
               run.driver.c_str(), window.rendererName().c_str(), window.outputWidth(),
               window.outputHeight(), window.pictureArea().w, window.pictureArea().h,
               window.refreshHz(), static_cast<unsigned long long>(s.waits),
               static_cast<unsigned long long>(s.missed), static_cast<double>(s.p50Ns) / 1e3,
               static_cast<double>(s.p99Ns) / 1e3, static_cast<double>(s.maxNs) / 1e3,
               static_cast<unsigned long long>(run.picturesShown), cpu, wall,
               wall > 0 ? 100.0 * cpu / wall : 0.0, run.fillProcessor);
}

}  // namespace desktop
