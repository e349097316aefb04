// The web page's host: the player (host/player/) in WebAssembly, with the page script
// (web/page.js) as its front end. The show runs as plain routines; its retrace waits are where
// the player gives the browser control back: each wait of the player suspends the show
// (Asyncify) on a promise of the page, which resolves at the deadline on the page's clock
// (performance.now()) or as soon as the user did something. The user's commands wait in the
// page's queue until the player takes them. Pictures go through the presentation pipeline to
// RGBA and are handed to the page, which draws the latest one on its next animation frame.
//
// The page script provides `Module.introFiles` (the fetched data files, host/web/page_files.hpp)
// and `Module.introPage` with `wait(deadlineMs)`, `takeCommand()`, `present(rgba, record)`,
// `update(...)`, `preparing(done, total)` and `flashing(reduced, notice)`; it calls
// `intro_run(record, paused, reduced)` once to play the show. The run does not return: the page
// keeps the end state, where Space plays the show again.
//
// Reduced flashing: the plan of the reduced-flashing filter is made the first time it is switched
// on (at the start, or with R), from the record store, giving the browser its turn every few dozen
// records (and while it waits for records still to come) and telling the page how far it is.
//
// The record store: the page's producer (web/worker.js, host/web/worker_host.cpp) runs the show
// once in a Web Worker and posts every record encoded; web/store.js hands each to
// intro_store_append, and the store here keeps them.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "display/vga.hpp"
#include "host/player/keymap.hpp"
#include "host/player/messages.hpp"
#include "host/player/player.hpp"
#include "host/present/colours.hpp"
#include "host/present/flashing_switch.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/records/store.hpp"
#include "host/web/fetched_files.hpp"
#include "host/web/page_files.hpp"
#include "show/timeline.hpp"

// clang-format off
EM_JS(double, introNowMs, (), {
  return performance.now();
});
// Resolves at deadlineMs on performance.now() (Infinity: only on input), or sooner on input.
EM_ASYNC_JS(void, introWait, (double deadlineMs), {
  await Module.introPage.wait(deadlineMs);
});
// The next command of the queue: its kind (0 when the queue is empty) and its value.
EM_JS(int, introTakeCommand, (double* value), {
  const c = Module.introPage.takeCommand();
  if (!c) return 0;
  HEAPF64[value >> 3] = c.value || 0;
  return c.kind;
});
EM_JS(void, introPresent, (const std::uint8_t* rgba, std::uint32_t record), {
  Module.introPage.present(HEAPU8.subarray(rgba, rgba + 256000), record);
});
EM_JS(void, introUpdate, (std::uint32_t record, int paused, int seeking, int phase, int event,
                          const char* message, const char* title), {
  Module.introPage.update({ record, paused: paused !== 0, seeking: seeking !== 0, phase, event,
                            message: message ? UTF8ToString(message) : "",
                            title: UTF8ToString(title) });
});
// Gives the browser its turn (a task of its own) while the plan of reduced flashing is made.
EM_ASYNC_JS(void, introPreparingPlan, (std::uint32_t done, std::uint32_t total), {
  await Module.introPage.preparing(done, total);
});
// The stretches of the plan of reduced flashing that the worker found: their number (-1 while the
// count is still being made) and the records of the sequence; then the [first, end] pairs.
EM_JS(int, introPlanStretchCount, (std::uint32_t* records), {
  const p = window.introStore.planStretches();
  if (!p) return -1;
  HEAPU32[records >> 2] = p.records;
  return p.stretches.length / 2;
});
EM_JS(void, introPlanStretches, (std::uint32_t* pairs), {
  HEAPU32.set(window.introStore.planStretches().stretches, pairs >> 2);
});
EM_JS(void, introPlanProgress, (std::uint32_t* done, std::uint32_t* total), {
  const p = window.introStore.planProgress();
  HEAPU32[done >> 2] = p.done;
  HEAPU32[total >> 2] = p.total;
});
// The mode now on, and what to say about it (nothing when empty): the notice at the start, or
// the mode a switch turned on.
EM_JS(void, introFlashingChanged, (int reduced, const char* notice, int atStart), {
  Module.introPage.flashing(reduced !== 0, UTF8ToString(notice), atStart !== 0);
});
// clang-format on

namespace {

// The kinds of commands in the page's queue (web/page.js has the same numbers).
enum CommandKind {
  kTogglePause = 1,
  kSetPaused = 2,
  kStep = 3,
  kSeekBy = 4,
  kSeekTo = 5,
  kHold = 6,
  kAction = 7,  // a key map action; the value is the action, plus 100 x the digit
};

// The record store, filled by the page's producer in a Web Worker (web/store.js hands each record
// over as it arrives) and read by the page.
records::Store& pageStore() {
  static records::Store store;
  return store;
}

// Gives the browser its turn, telling the page how far the plan of reduced flashing is.
void preparingPlanYields() {
  std::uint32_t done = 0;
  std::uint32_t total = 1;
  introPlanProgress(&done, &total);
  introPreparingPlan(done, total);
}

// The plan of reduced flashing from the stretches the worker found and the records of the store.
std::shared_ptr<const present::FlashPlan> planFromTheStore() {
  present::FlashPlan::Stretches found;
  for (;;) {
    const int count = introPlanStretchCount(&found.records);
    if (count >= 0) {
      std::vector<std::uint32_t> pairs(2 * static_cast<std::size_t>(count));
      introPlanStretches(pairs.data());
      for (std::size_t i = 0; i < pairs.size(); i += 2)
        found.stretches.push_back({pairs[i], pairs[i + 1]});
      break;
    }
    preparingPlanYields();
  }
  const records::Store& store = pageStore();
  records::Cursor cursor(store);
  present::Palette palette{};
  auto plan = present::FlashPlan::of(
      found, [&](std::uint32_t first, std::uint32_t end, const present::PictureVisitor& visit) {
        for (std::uint32_t record = first; record < end; ++record) {
          while (!cursor.moveTo(record)) preparingPlanYields();
          const display::RetraceView view = cursor.view();
          palette = present::paletteOf(view.dac);
          if (!visit(present::Picture{view.picture.data(), &palette, nullptr})) return;
        }
      });
  introPreparingPlan(1, 1);
  return plan;
}

class PageFrontEnd final : public player::FrontEnd {
 public:
  PageFrontEnd() : flashing_(pipeline_, planFromTheStore) {}
  void attach(player::Player& p) { player_ = &p; }

  // Switches reduced flashing on or off and has the page say `notice` (at the start, for longer).
  void setFlashing(bool reduced, const std::string& notice, bool atStart) {
    flashing_.set(reduced);
    introFlashingChanged(reduced ? 1 : 0, notice.c_str(), atStart ? 1 : 0);
  }

  std::int64_t nowNs() override { return static_cast<std::int64_t>(introNowMs() * 1e6); }
  void present(const display::RetraceView& view, const player::Status& status,
               bool changed) override {
    // A filter may show an unchanged record otherwise, or have changed the one on screen.
    const bool filtered = flashing_.changes(status.record);
    if (changed || filtered || filteredOnScreen_) {
      present::writeRgba(pipeline_.prepare(view, status.record), rgba_);
      introPresent(rgba_.data(), status.record);
      filteredOnScreen_ = filtered;
    }
    update(status, -1);
  }
  void notify(player::Event event, const player::Status& status) override {
    update(status, static_cast<int>(event), player::messageFor(event, status));
  }
  void sleepUntil(std::int64_t deadlineNs) override { wait(deadlineNs); }
  void waitForInput(std::int64_t deadlineNs) override { wait(deadlineNs); }
  void pollInput() override { takeCommands(); }
  bool holdsTheEnd() const override { return true; }

 private:
  void wait(std::int64_t deadlineNs) {
    introWait(deadlineNs == player::kForever ? __builtin_inf()
                                             : static_cast<double>(deadlineNs) / 1e6);
    takeCommands();
  }
  void takeCommands() {
    double value = 0;
    bool any = false;
    for (int kind; (kind = introTakeCommand(&value)) != 0;) {
      any = true;
      const auto v = static_cast<std::int64_t>(value);
      switch (kind) {
        case kTogglePause:
          player_->togglePause();
          break;
        case kSetPaused:
          player_->setPaused(v != 0);
          break;
        case kStep:
          player_->step(v);
          break;
        case kSeekBy:
          player_->seekBy(v);
          break;
        case kSeekTo:
          player_->seekTo(v);
          break;
        case kHold:
          player_->setHeld(v != 0);
          break;
        case kAction: {
          const auto action = static_cast<player::Action>(v % 100);
          if (player::perform(*player_, action, static_cast<int>(v / 100))) break;
          if (action == player::Action::toggleFlashing) {
            const bool reduced = !flashing_.reduced();
            setFlashing(reduced, std::string(present::flashingNoticeSwitched(reduced)), false);
            player_->redraw();
          }
          break;
        }
        default:
          break;
      }
    }
    if (any) update(player_->status(), -1);
  }
  static void update(const player::Status& s, int event, const std::string& message = {}) {
    const std::string title = player::windowTitle(s);
    introUpdate(s.record, s.paused ? 1 : 0, s.seeking ? 1 : 0, static_cast<int>(s.phase), event,
                message.c_str(), title.c_str());
  }

  player::Player* player_ = nullptr;
  present::Pipeline pipeline_;
  present::FlashingSwitch flashing_;
  bool filteredOnScreen_ = false;  // the picture on screen is one a filter changed
  std::array<std::uint8_t, display::kPictureBytes * 4> rgba_{};
};

}  // namespace

// The key map for the page, as JSON (player::keyMapJson).
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_key_map() {
  static const std::string json = player::keyMapJson();
  return json.c_str();
}

// The show's scenes and lengths for the page's progress bar, as JSON: {"records": 4229,
// "retracesPerSecond": 70, "closingDelayMs": 7689.557, "length": "1:08.09", "scenes": [{"name",
// "number", "first", "length"}, ...]}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_timeline() {
  static const std::string json = [] {
    std::string out =
        "{\"records\":" + std::to_string(show::kShowRecords) +
        ",\"retracesPerSecond\":" + std::to_string(show::kRetracesPerSecond) +
        ",\"closingDelayMs\":" + std::to_string(static_cast<double>(show::kClosingDelayNs) / 1e6) +
        ",\"length\":\"" + player::showLength() + "\",\"scenes\":[";
    bool first = true;
    for (const show::Step& s : show::kTimeline) {
      if (s.isPause()) continue;
      if (!first) out += ',';
      first = false;
      out += "{\"name\":\"" + std::string(s.name) +
             "\",\"number\":" + std::to_string(s.sceneNumber) +
             ",\"first\":" + std::to_string(s.firstRecord) +
             ",\"length\":" + std::to_string(s.lengthRecords) + "}";
    }
    return out + "]}";
  }();
  return json.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void intro_run(int record, int paused, int reduced) {
  const assets::DataFiles files = web::dataFilesFrom(web::fetchedFromPage(assets::kFontFileName),
                                                     web::fetchedFromPage(assets::kWaveFileName));
  auto front = std::make_unique<PageFrontEnd>();
  auto player = std::make_unique<player::Player>(*front, files);
  front->attach(*player);
  player::Start start;
  start.record = static_cast<std::uint32_t>(record < 0 ? 0 : record);
  start.paused = paused != 0;
  // The display says so at the start while the title card's flashing is still to come.
  const bool flashingAhead = start.record < show::sceneByKey("title")->endRecord();
  front->setFlashing(
      reduced != 0,
      flashingAhead ? std::string(present::flashingNoticeAtStart(reduced != 0)) : std::string(),
      true);
  player->run(start);
}

// The record store's side of web/store.js: a buffer of the page's WebAssembly for one encoded
// record of `length` bytes, then the record appended from it.
namespace {
std::vector<std::uint8_t>& storeBuffer() {
  static std::vector<std::uint8_t> buffer;
  return buffer;
}
}  // namespace
extern "C" EMSCRIPTEN_KEEPALIVE std::uint8_t* intro_store_buffer(std::uint32_t length) {
  storeBuffer().resize(length);
  return storeBuffer().data();
}
extern "C" EMSCRIPTEN_KEEPALIVE void intro_store_append(std::uint32_t record,
                                                        std::uint32_t length) {
  pageStore().append(record, std::span<const std::uint8_t>(storeBuffer().data(), length));
}
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t intro_store_capacity() {
  return pageStore().capacity();
}
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t intro_store_available() {
  return pageStore().available();
}
extern "C" EMSCRIPTEN_KEEPALIVE int intro_store_complete() {
  return pageStore().complete() ? 1 : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE double intro_store_bytes() {
  return static_cast<double>(pageStore().storedBytes());
}
