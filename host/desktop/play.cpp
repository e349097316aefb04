// `intro` with no mode: the show in a window on the wall clock.
//
// The show runs once on a thread of its own into the record store (records::Producer), far ahead
// of what is shown; the player (host/player/) plays the store on the main thread through the
// window's front end, which handles the window's events and sleeps to each record's deadline. The
// first picture does not wait for the store to be full: a record not there yet is waited for. The
// flash count for reduced flashing runs in the producer's loop too, so that the plan is ready when
// the store is full (present::StoreFlashPlanner).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "host/common/file_service.hpp"
#include "host/common/output_file.hpp"
#include "host/desktop/desktop.hpp"
#include "host/desktop/fallback.hpp"
#include "host/desktop/front_end.hpp"
#include "host/desktop/pacing_report.hpp"
#include "host/desktop/video_driver.hpp"
#include "host/desktop/wall_clock.hpp"
#include "host/desktop/window.hpp"
#include "host/player/driver.hpp"
#include "host/player/osd.hpp"
#include "host/player/player.hpp"
#include "host/present/flashing_switch.hpp"
#include "host/present/store_flash_plan.hpp"
#include "host/records/producer.hpp"
#include "host/records/store.hpp"
#include "show/timeline.hpp"

namespace desktop {
namespace {

// A number from an environment variable, or -1.
std::int64_t environmentNumber(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return -1;
  char* end = nullptr;
  const long long n = std::strtoll(v, &end, 10);
  return (*end == '\0' && n >= 0) ? n : -1;
}

struct SdlVideo {
  ~SdlVideo() { SDL_Quit(); }
};

}  // namespace

int play(const host::Options& options) {
  PacingRun pacing;
  pacing.startNs = nowNs();
  pacing.processorAtStart = processorSeconds();
  host::installInterruptHandlers();
#if defined(__linux__)
  // Wake-ups within a microsecond of the time asked for, so the spin can stay short.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
#endif
  const VideoStart video = startVideo();
  if (video.driver.empty()) {
    // A driver the user named is the cause, not the display.
    if (video.chosenByUser) {
      std::fprintf(stderr,
                   "intro: the video driver \"%s\" named by SDL_VIDEODRIVER cannot start: %s\n",
                   video.chosenDriver.c_str(), video.error.c_str());
      return 1;
    }
    return recordInstead(options, noDisplayReason());
  }
  SdlVideo sdl;
  pacing.driver = video.driver;
  try {
    Window window(options);
    const assets::DataFiles files = host::readDataFiles(options.dataDir);
    records::Store store;
    // The plan of reduced flashing is made on the producer's thread as the store fills: each
    // record counted as it is made (the flash analyser, with the record's delta in hand), and the
    // plan made from the count's stretches and the store once the last record is counted. So R
    // switches at once from the moment the store is full, with no further run of the show and no
    // decode of the store for the count. When the window closes first, the plan stops at its
    // next record: quitting does not wait for it.
    present::StoreFlashPlanner planner(store);
    records::Producer producer(
        store, files,
        [&planner](std::uint32_t record, const display::RetraceView& view,
                   const records::RecordBytes* delta) { planner.add(record, view, delta); });
    struct Closing {
      present::StoreFlashPlanner& planner;
      ~Closing() { planner.cancel(); }
    } closeFirst{planner};
    // The plan as the count goes on: that of the stretches settled so far, the whole one once
    // the last record is counted. A fill that ended without it (it failed) is told.
    WindowFrontEnd::FlashPlanSource plans;
    plans.make = [&]() -> std::shared_ptr<const present::FlashPlan> {
      if (producer.done() && !planner.ready()) {
        std::string why =
            "the show's records stopped at retrace " + std::to_string(store.available());
        try {
          producer.finish();  // the fill's own error, if it has one
        } catch (const std::exception& e) {
          why = e.what();
        }
        throw std::runtime_error("the plan of reduced flashing could not be made: " + why);
      }
      return planner.planSoFar();
    };
    plans.settled = [&planner] { return planner.settled(); };
    plans.whole = [&planner, &producer] { return planner.ready() || producer.done(); };
    // INTRO_OSD=0: no on-screen display (tests that compare the window's pixels use it).
    WindowFrontEnd front(window, store, files, environmentNumber("INTRO_OSD") != 0,
                         std::move(plans));
    const bool reduced = options.flashing == host::Flashing::reduced;
    const std::string notice(present::flashingNoticeAtStart(reduced));
    std::printf("intro: %s\n", notice.c_str());
    std::fflush(stdout);
    // INTRO_PAUSE_AT=N: the show starts paused at retrace N (tests use it to look at one
    // picture).
    const std::int64_t pauseAt = environmentNumber("INTRO_PAUSE_AT");
    player::Start start;
    if (pauseAt >= 0) {
      start.record =
          static_cast<std::uint32_t>(std::min<std::int64_t>(pauseAt, show::kFinalRecord));
      start.paused = true;
    }
    player::Player player(store, start, window.refreshHz());
    front.attach(player);
    // With --flashing reduced, from the first picture: the player waits at records the count has
    // not settled yet.
    if (reduced) front.startReduced();
    // The display says it too while the title card's flashing is still to come.
    if (player::flashingNoticeShows(start.record)) front.say(notice, player::kFlashingNoticeNs);
    player::drive(player, front);
    pacing.picturesShown = front.picturesShown();
    pacing.fillProcessor = producer.processorSeconds();
    if (environmentNumber("INTRO_PACING_REPORT") > 0) reportPacing(player.pacing(), window, pacing);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    return 1;
  }
  // A signal closes the window as Esc does, but the exit code says what ended the program, as
  // a shell reports a program the signal ended.
  if (host::interruptRequested()) return 128 + host::interruptSignal();
  return 0;
}

}  // namespace desktop
