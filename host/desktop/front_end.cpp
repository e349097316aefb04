#include "host/desktop/front_end.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/common/output_file.hpp"
#include "host/desktop/wall_clock.hpp"
#include "host/export/screenshot.hpp"
#include "show/timeline.hpp"

namespace desktop {
namespace {

// Seeking moves ten seconds of retraces.
constexpr std::int64_t kSeekRetraces = 10 * show::kRetracesPerSecond;
// The spin at the end of each wait. Timer wake-ups come within tens of microseconds of the time
// asked for once the timer slack is small.
constexpr std::int64_t kSpinNs = 50'000;
// Events are looked at at least this often while the program waits.
constexpr std::int64_t kEventPollNs = 10'000'000;

}  // namespace

std::int64_t WindowFrontEnd::nowNs() {
  return desktop::nowNs();
}

void WindowFrontEnd::present(const display::RetraceView& view, const player::Status& status,
                             bool changed) {
  // A picture equal to the one on screen needs no work, unless a filter may show it otherwise at
  // this record.
  if (!changed && !pipeline_.filtering()) return;
  window_.present(pipeline_.prepare(view, status.record));
  ++shown_;
}

void WindowFrontEnd::notify(player::Event event, const player::Status& status) {
  if (event == player::Event::held) {
    std::printf("intro: paused at retrace %u (%.2f s)\n", status.record,
                static_cast<double>(status.record) / show::kRetracesPerSecond);
    std::fflush(stdout);
  }
}

void WindowFrontEnd::sleepUntil(std::int64_t deadlineNs) {
  // Input was looked at just before; what comes during the sleep waits for the next retrace.
  sleepUntilNs(deadlineNs, kSpinNs);
}

void WindowFrontEnd::waitForInput(std::int64_t deadlineNs) {
  const std::int64_t leftNs = deadlineNs == player::kForever ? kEventPollNs : deadlineNs - nowNs();
  const int ms =
      static_cast<int>(std::clamp<std::int64_t>(leftNs / 1'000'000, 1, kEventPollNs / 1'000'000));
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms) != 0) {
    handle(e);
    while (SDL_PollEvent(&e) != 0) handle(e);
  }
  checkInterrupt();
}

void WindowFrontEnd::pollInput() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) handle(e);
  checkInterrupt();
}

void WindowFrontEnd::checkInterrupt() {
  if (host::interruptRequested()) player_->quit();
}

void WindowFrontEnd::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      player_->quit();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) player_->quit();
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_RESIZED ||
          e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
        window_.relayout();
        window_.redrawAll();
        player_->redraw();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        window_.redrawAll();
        player_->redraw();
      }
      break;
    case SDL_KEYDOWN:
      handleKey(e.key);
      break;
    default:
      break;
  }
}

void WindowFrontEnd::handleKey(const SDL_KeyboardEvent& key) {
  const bool repeat = key.repeat != 0;
  const bool paused = player_->status().paused;
  switch (key.keysym.sym) {
    case SDLK_ESCAPE:
      player_->quit();
      break;
    case SDLK_SPACE:
      if (!repeat) player_->togglePause();
      break;
    case SDLK_RIGHT:
      if (paused)
        player_->step(1);
      else if (!repeat)
        player_->seekBy(kSeekRetraces);
      break;
    case SDLK_PAGEDOWN:
      player_->seekBy(kSeekRetraces);
      break;
    case SDLK_LEFT:
    case SDLK_PAGEUP:
      player_->seekBy(-kSeekRetraces);
      break;
    case SDLK_HOME:
      player_->seekTo(0);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if ((key.keysym.mod & KMOD_ALT) != 0 && !repeat) fullscreen();
      break;
    case SDLK_F11:
      if (!repeat) fullscreen();
      break;
    case SDLK_F12:
      if (!repeat) screenshot();
      break;
    case SDLK_r:
      if (!repeat) toggleFlashing();
      break;
    default:
      break;
  }
}

void WindowFrontEnd::fullscreen() {
  window_.toggleFullscreen();
  window_.redrawAll();
  player_->redraw();
}

void WindowFrontEnd::toggleFlashing() {
  flashing_.toggle();
  std::printf("intro: %s\n",
              std::string(present::flashingNoticeSwitched(flashing_.reduced())).c_str());
  std::fflush(stdout);
  player_->redraw();
}

void WindowFrontEnd::screenshot() {
  const display::RetraceView* view = player_->currentView();
  if (view == nullptr) return;
  const std::uint32_t record = player_->status().record;
  char name[64];
  std::snprintf(name, sizeof name, "intro-retrace-%05u.png", record);
  try {
    exporter::writeScreenshot(*view, name, false, 5);
    std::error_code ec;
    const auto where = std::filesystem::absolute(name, ec);
    std::printf("intro: saved the picture of retrace %u to %s\n", record,
                ec ? name : where.string().c_str());
    std::fflush(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
  }
}

}  // namespace desktop
