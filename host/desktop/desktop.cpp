// `intro` with no mode: the show in a window on the wall clock.
//
// The show runs on the main thread, as it does everywhere; the window host gets control at each
// retrace wait. There it presents the picture of the interval that just ended, handles the
// window's events, and sleeps to the retrace's deadline. Pausing holds the show inside a wait;
// seeking forward lets the show run without pictures or sleeps up to the retrace wanted; seeking
// back starts a fresh show and does the same (the show is deterministic, so the pictures are the
// ones it would have shown). Ending the program unwinds the show from inside a wait.
#include "host/desktop/desktop.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/resource.h>

#include "host/common/closing_delay.hpp"
#include "host/common/file_service.hpp"
#include "host/common/output_file.hpp"
#include "host/desktop/pacing.hpp"
#include "host/desktop/window.hpp"
#include "host/export/export.hpp"
#include "host/export/screenshot.hpp"
#include "show/context.hpp"
#include "show/show_sequence.hpp"

namespace desktop {
namespace {

// The show's retrace waits; the final picture is record 4228.
constexpr std::int64_t kShowRetraces = 4228;
// Seeking moves ten seconds of retraces.
constexpr std::int64_t kSeekRetraces = 10 * kRetracesPerSecond;
// How long the final black picture stays up: the closing delay's count as a 33 MHz 386 ran it
// (host/common/closing_delay.hpp), 7.689557 s.
constexpr auto kClosingDelayNs = static_cast<std::int64_t>(host::kClosingDelayNs);
// The spin at the end of each wait. Timer wake-ups come within tens of microseconds of the time
// asked for once the timer slack is small.
constexpr std::int64_t kSpinNs = 50'000;
// Events are looked at at least this often while the program waits or runs ahead.
constexpr std::int64_t kEventPollNs = 10'000'000;
// And this often while it waits for them (paused, in the closing delay).
constexpr std::int64_t kEventLookNs = 4'000'000;

struct QuitRequested {};
struct RestartAt {
  std::int64_t retrace;
};

// The data files, read from disk once; a replayed show gets the same bytes without the warnings
// being printed again.
class CachedFiles final : public assets::FileService {
 public:
  explicit CachedFiles(const std::optional<std::filesystem::path>& dataDir) : disk_(dataDir) {}
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override {
    auto it = cache_.find(std::string(name));
    if (it == cache_.end()) {
      std::vector<std::uint8_t> bytes(destination.begin(), destination.end());
      disk_.readInto(name, bytes);
      it = cache_.emplace(std::string(name), std::move(bytes)).first;
    }
    std::copy_n(it->second.begin(), std::min(it->second.size(), destination.size()),
                destination.begin());
  }

 private:
  host::DiskFileService disk_;
  std::map<std::string, std::vector<std::uint8_t>> cache_;
};

// A number from an environment variable, or -1.
std::int64_t environmentNumber(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return -1;
  char* end = nullptr;
  const long long n = std::strtoll(v, &end, 10);
  return (*end == '\0' && n >= 0) ? n : -1;
}

class WindowHost final : public display::RetraceHost {
 public:
  WindowHost(Window& window, std::int64_t pauseAt)
      : window_(window), pauseAt_(pauseAt), clock_(nowNs() + retraceOffsetNs(1)) {}

  // A fresh show runs ahead without pictures up to `retrace`.
  void runAheadTo(std::int64_t retrace) {
    runAheadTo_ = retrace;
    view_ = nullptr;
    inClosingDelay_ = false;
    endDelay_ = false;
  }

  void retraceStarts(const display::RetraceView& view) override {
    current_ = view.retraceIndex;
    view_ = &view;
    if (current_ < runAheadTo_) {
      runAhead();
      return;
    }
    if (runAheadTo_ >= 0) {
      runAheadTo_ = -1;
      clock_.restartAt(nowNs());
    }
    if (current_ == pauseAt_) {
      paused_ = true;
      pauseAt_ = -1;
    }
    const std::int64_t slot = clock_.nextSlot();
    if (paused_ || damaged_ || pictureShown(slot, window_.refreshHz())) show(view);
    pollEvents();
    if (paused_) {
      holdPaused();
      return;
    }
    const std::int64_t deadline = clock_.claimDeadline(nowNs());
    sleepUntilNs(deadline, kSpinNs);
    clock_.recordError(nowNs() - deadline);
  }

  void closingDelayStarts(const display::RetraceView& view) override {
    current_ = view.retraceIndex;
    view_ = &view;
    runAheadTo_ = -1;
    inClosingDelay_ = true;
    if (current_ == pauseAt_) {
      paused_ = true;
      pauseAt_ = -1;
    }
    show(view);
    std::int64_t remainingNs = kClosingDelayNs;
    while (remainingNs > 0 && !endDelay_) {
      if (paused_) {
        holdPaused();
        continue;
      }
      const std::int64_t end = nowNs() + remainingNs;
      while (!paused_ && !endDelay_) {
        const std::int64_t now = nowNs();
        if (now >= end) break;
        waitEvents(std::min(end - now, kEventPollNs));
      }
      remainingNs = endDelay_ ? 0 : std::max<std::int64_t>(0, end - nowNs());
    }
  }

  const RetraceClock& clock() const { return clock_; }
  std::uint64_t picturesShown() const { return shown_; }

 private:
  void show(const display::RetraceView& view) {
    if (!damaged_ && shownIndex_ == view.retraceIndex && shownOnce_) return;
    // A picture equal to the one on screen needs no work, unless the window lost its contents.
    if (damaged_ || !shownOnce_ ||
        std::memcmp(view.picture.data(), lastPicture_.data(), lastPicture_.size()) != 0 ||
        std::memcmp(view.dac.data(), lastDac_.data(), lastDac_.size()) != 0) {
      window_.present(view);
      std::memcpy(lastPicture_.data(), view.picture.data(), lastPicture_.size());
      std::memcpy(lastDac_.data(), view.dac.data(), lastDac_.size());
      ++shown_;
    }
    shownOnce_ = true;
    damaged_ = false;
    shownIndex_ = view.retraceIndex;
  }

  void runAhead() {
    const std::int64_t now = nowNs();
    if (now - lastPollNs_ >= kEventPollNs) {
      lastPollNs_ = now;
      pollEvents();
    }
  }

  // While paused, the show stays inside this wait; a step lets it go on by one retrace.
  void holdPaused() {
    if (announced_ != current_) {
      std::printf("intro: paused at retrace %lld (%.2f s)\n", static_cast<long long>(current_),
                  static_cast<double>(current_) / kRetracesPerSecond);
      std::fflush(stdout);
      announced_ = current_;
    }
    step_ = false;
    while (paused_ && !step_ && runAheadTo_ < 0 && !endDelay_) waitEvents(kEventPollNs);
    if (!paused_) clock_.restartAt(nowNs());
  }

  void pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) handle(e);
    if (host::interruptRequested()) throw QuitRequested{};
  }

  // Waits up to `timeoutNs` for events, looking for them every few milliseconds. SDL's own wait
  // is not used: it wakes itself with a message to the window sent over a second connection, and
  // when the event that ends the wait also ends the program, that message can reach the X server
  // after the window is gone; the server's error (BadWindow) then ends the program, exit code 1.
  void waitEvents(std::int64_t timeoutNs) {
    const std::int64_t end = nowNs() + timeoutNs;
    SDL_Event e;
    while (!host::interruptRequested()) {
      if (SDL_PollEvent(&e) != 0) {
        handle(e);
        while (SDL_PollEvent(&e) != 0) handle(e);
        break;
      }
      const std::int64_t left = end - nowNs();
      if (left <= 0) break;
      sleepUntilNs(nowNs() + std::min(left, kEventLookNs), 0);
    }
    if (host::interruptRequested()) throw QuitRequested{};
  }

  void seek(std::int64_t by) {
    // From where a seek already under way will land.
    const std::int64_t from = runAheadTo_ >= 0 ? runAheadTo_ : current_;
    const std::int64_t target = std::clamp<std::int64_t>(from + by, 0, kShowRetraces);
    if (target < current_ || (inClosingDelay_ && by < 0)) throw RestartAt{target};
    if (inClosingDelay_) {
      endDelay_ = true;
      return;
    }
    if (target > current_) runAheadTo_ = target;
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw QuitRequested{};
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw QuitRequested{};
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED ||
            e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
          window_.relayout();
          damage();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          damage();
        }
        break;
      case SDL_KEYDOWN:
        handleKey(e.key);
        break;
      default:
        break;
    }
  }

  // The window lost what it showed: show the current picture again now.
  void damage() {
    damaged_ = true;
    window_.redrawAll();
    if (view_ != nullptr && runAheadTo_ < 0) show(*view_);
  }

  void handleKey(const SDL_KeyboardEvent& key) {
    const bool repeat = key.repeat != 0;
    switch (key.keysym.sym) {
      case SDLK_ESCAPE:
        throw QuitRequested{};
      case SDLK_SPACE:
        if (!repeat) paused_ = !paused_;
        break;
      case SDLK_RIGHT:
        if (paused_)
          step_ = true;
        else if (!repeat)
          seek(kSeekRetraces);
        break;
      case SDLK_PAGEDOWN:
        seek(kSeekRetraces);
        break;
      case SDLK_LEFT:
      case SDLK_PAGEUP:
        seek(-kSeekRetraces);
        break;
      case SDLK_HOME:
        throw RestartAt{0};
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
      default:
        break;
    }
  }

  void fullscreen() {
    window_.toggleFullscreen();
    damage();
  }

  void screenshot() {
    if (view_ == nullptr) return;
    char name[64];
    std::snprintf(name, sizeof name, "intro-retrace-%05lld.png", static_cast<long long>(current_));
    try {
      exporter::writeScreenshot(*view_, name, false, 5);
      std::error_code ec;
      const auto where = std::filesystem::absolute(name, ec);
      std::printf("intro: saved the picture of retrace %lld to %s\n",
                  static_cast<long long>(current_), ec ? name : where.string().c_str());
      std::fflush(stdout);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "intro: %s\n", e.what());
    }
  }

  Window& window_;
  std::int64_t pauseAt_;
  RetraceClock clock_;
  const display::RetraceView* view_ = nullptr;
  std::int64_t current_ = 0;
  std::int64_t runAheadTo_ = -1;
  std::int64_t lastPollNs_ = 0;
  std::int64_t announced_ = -1;
  std::int64_t shownIndex_ = -1;
  bool shownOnce_ = false;
  bool paused_ = false;
  bool step_ = false;
  bool damaged_ = false;
  bool inClosingDelay_ = false;
  bool endDelay_ = false;
  std::uint64_t shown_ = 0;
  std::array<std::uint8_t, display::kPictureBytes> lastPicture_{};
  std::array<std::uint8_t, display::kDacBytes> lastDac_{};
};

// Without a display: the show goes to a video file instead, in the current folder, under the
// first name no file has (intro.mp4, intro-2.mp4, ...). A file that takes the name while the show
// records is kept: the video then moves on to the next free name, and the last line says where it
// went.
int recordInstead(const host::Options& options, const std::string& why) {
  host::Options video = options;
  video.mode = host::Mode::record;
  video.keepExisting = true;
  // 1280x960 unless --scale asks for another size: about 40 s on two cores of this machine (75 s
  // of processor time).
  if (!video.scale) video.scale = 4;
  try {
    video.output = host::firstFreeName("intro.mp4");
  } catch (const host::UserError& e) {
    std::fprintf(stderr,
                 "intro: no display to open a window on (%s), and the show cannot be recorded "
                 "instead: %s\n",
                 why.c_str(), e.what());
    return 1;
  }
  std::error_code ec;
  const auto where = std::filesystem::absolute(video.output, ec);
  const std::string path = ec ? video.output : where.string();
  std::fprintf(stderr, "intro: no display to open a window on (%s); recording the show to %s\n",
               why.c_str(), path.c_str());
  return exporter::record(video);
}

// Why no window could be opened, naming the display that was asked for.
std::string noDisplayReason() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x != nullptr && *x != '\0') return std::string("cannot reach the X display ") + x;
  if (wayland != nullptr && *wayland != '\0')
    return std::string("cannot reach the Wayland display ") + wayland;
  return "no X11 or Wayland display";
}

double processorSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void reportPacing(const WindowHost& host, const Window& window, const char* driver,
                  std::int64_t startNs, double processorAtStart) {
  const PacingSummary s = host.clock().summary();
  const double wall = static_cast<double>(nowNs() - startNs) / 1e9;
  const double cpu = processorSeconds() - processorAtStart;
  std::fprintf(stderr,
               "intro: pacing: driver %s, renderer %s, output %dx%d, picture %dx%d, display %d Hz; "
               "%llu waits, %llu missed; deadline error p50 %.1f us, p99 %.1f us, max %.1f us; "
               "%llu pictures presented; processor %.2f s of %.2f s wall (%.2f%%)\n",
               driver, window.rendererName().c_str(), window.outputWidth(), window.outputHeight(),
               window.pictureArea().w, window.pictureArea().h, window.refreshHz(),
               static_cast<unsigned long long>(s.waits), static_cast<unsigned long long>(s.missed),
               static_cast<double>(s.p50Ns) / 1e3, static_cast<double>(s.p99Ns) / 1e3,
               static_cast<double>(s.maxNs) / 1e3,
               static_cast<unsigned long long>(host.picturesShown()), cpu, wall,
               wall > 0 ? 100.0 * cpu / wall : 0.0);
}

struct SdlVideo {
  ~SdlVideo() { SDL_Quit(); }
};

}  // namespace

int play(const host::Options& options) {
  const std::int64_t startNs = nowNs();
  const double processorAtStart = processorSeconds();
  host::installInterruptHandlers();
#if defined(__linux__)
  // Wake-ups within a microsecond of the time asked for, so the spin can stay short.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  const char* chosenDriver = std::getenv("SDL_VIDEODRIVER");
  const bool driverChosen = chosenDriver != nullptr && *chosenDriver != '\0';
  if (!driverChosen) {
    // Without XDG_RUNTIME_DIR no Wayland compositor can be reached; leaving Wayland out spares
    // the user the Wayland library's own complaint before ours.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((runtimeDir == nullptr || *runtimeDir == '\0') && (wayland == nullptr || *wayland != '/'))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    // A driver the user named is the cause, not the display.
    if (driverChosen) {
      std::fprintf(stderr,
                   "intro: the video driver \"%s\" named by SDL_VIDEODRIVER cannot start: %s\n",
                   chosenDriver, SDL_GetError());
      return 1;
    }
    return recordInstead(options, noDisplayReason());
  }
  SdlVideo sdl;
  const char* driverName = SDL_GetCurrentVideoDriver();
  const std::string driver = driverName != nullptr ? driverName : "";
  // Without a display SDL quietly falls back to a driver that shows nothing.
  if (!driverChosen && (driver == "offscreen" || driver == "dummy" || driver.empty()))
    return recordInstead(options, noDisplayReason());
  if (driver == "x11") {
    // Variables the user sets win over these.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  try {
    Window window(options);
    CachedFiles files(options.dataDir);
    // INTRO_PAUSE_AT=N: the show starts paused at retrace N (tests use it to look at one
    // picture).
    const std::int64_t pauseAt = std::min(environmentNumber("INTRO_PAUSE_AT"), kShowRetraces);
    WindowHost host(window, pauseAt);
    const bool report = environmentNumber("INTRO_PACING_REPORT") > 0;
    std::int64_t from = std::max<std::int64_t>(0, pauseAt);
    for (;;) {
      auto context = std::make_unique<show::Context>();
      context->vga.attach(&host);
      host.runAheadTo(from);
      try {
        show::ShowSequence(*context, files);
        break;
      } catch (const RestartAt& r) {
        from = r.retrace;
      } catch (const QuitRequested&) {
        break;
      }
    }
    if (report) reportPacing(host, window, driver.c_str(), startNs, processorAtStart);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace desktop
