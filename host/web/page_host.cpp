// The web page's host: the player (host/player/) in WebAssembly, with the page script
// (web/page.js, web/driver.js) as its front end. The player is a plain state machine over the
// record store: the page's producer (web/worker.js, host/web/worker_host.cpp) runs the show once in
// a Web Worker and posts every record encoded; web/store.js hands each to intro_store_append, and
// the store here keeps them. The page drives the player from the browser's own timers: it calls
// intro_tick(nowMs) at the time the last tick asked for (or at once after a command), and nothing
// here ever waits or suspends, so the page needs no Asyncify. Pictures go through the presentation
// pipeline to RGBA and are handed to the page, which draws the latest one on its next animation
// frame.
//
// The page script provides `Module.introFiles` (the fetched data files, host/web/page_files.hpp)
// and `Module.introPage` with `present(rgba, record)`, `update(...)`, `preparing(done, total)`
// and `flashing(reduced, notice, atStart)`; it calls `intro_start(record, paused, reduced)` once,
// then `intro_tick` and `intro_command`. The run never returns to an end: the page keeps the end
// state, where Space plays the show again.
//
// Reduced flashing: the worker counts the show's flashes as it makes the records and posts the
// stretches of the plan it has settled so far, and the record up to which they are settled
// (present::FlashPlan::settledOf); the plan is made from them and the store's records the moment
// reduced flashing is switched on (at the start, or with R), in a few milliseconds, and made again
// when more stretches are settled. Until the count is whole, the player waits at a record the count
// has not settled yet, as at one the store does not have yet, so that every picture shown is the
// whole plan's; the count runs far ahead of the show, so that is only at the very start or after a
// seek ahead in the first second or two. Asked for before the first stretches have come, the switch
// waits for them: at the start the player is held meanwhile, so that no unreduced flashing is
// shown.
#include <emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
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
EM_JS(void, introPresent, (const std::uint8_t* rgba, std::uint32_t record), {
  Module.introPage.present(HEAPU8.subarray(rgba, rgba + 256000), record);
});
EM_JS(void, introUpdate, (std::uint32_t record, int paused, int seeking, int phase, int event,
                          const char* message, const char* title, int speedEighths,
                          int backwards), {
  Module.introPage.update({ record, paused: paused !== 0, seeking: seeking !== 0, phase, event,
                            message: message ? UTF8ToString(message) : "",
                            title: UTF8ToString(title), speedEighths, backwards: backwards !== 0 });
});
// How far the plan of reduced flashing is while it waits for the worker's count (done < total),
// and done === total once it is made.
EM_JS(void, introPreparingPlan, (std::uint32_t done, std::uint32_t total), {
  Module.introPage.preparing(done, total);
});
// The stretches of the plan of reduced flashing that the worker's count has settled: their number
// (-1 before the first have come), the record up to which they are settled and the records of the
// sequence; then the [first, end] pairs.
EM_JS(int, introPlanStretchCount, (std::uint32_t* settledEnd, std::uint32_t* records), {
  const p = window.introStore.planStretches();
  if (!p) return -1;
  HEAPU32[settledEnd >> 2] = p.settledEnd;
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

// The kinds of commands of web/driver.js (which has the same numbers).
enum CommandKind {
  kTogglePause = 1,
  kSetPaused = 2,
  kStep = 3,
  kSeekBy = 4,
  kSeekTo = 5,
  kHold = 6,
  kAction = 7,     // a key map action; the value is the action, plus 100 x the digit
  kBackwards = 8,  // the key that plays backwards is down (1) or up (0)
  kRedraw = 9,
};

// The record store, filled by the page's producer in a Web Worker (web/store.js hands each record
// over as it arrives) and read by the page.
records::Store& pageStore() {
  static records::Store store;
  return store;
}

// The stretches the worker's count has settled, once the first have come and the store has the
// records their plan keeps.
std::optional<present::FlashPlan::Settled> settledStretches() {
  present::FlashPlan::Settled settled;
  const int count = introPlanStretchCount(&settled.end, &settled.stretches.records);
  if (count < 0) return std::nullopt;
  std::vector<std::uint32_t> pairs(2 * static_cast<std::size_t>(count));
  introPlanStretches(pairs.data());
  std::uint32_t kept = 0;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    settled.stretches.stretches.push_back({pairs[i], pairs[i + 1]});
    kept = std::max(kept,
                    std::min(settled.stretches.records, pairs[i + 1] + present::FlashPlan::kReach));
  }
  // The worker posts each record before it counts it, so the store has these already; a store
  // that the page's runtime has not taken in yet waits.
  if (pageStore().available() < kept) return std::nullopt;
  return settled;
}

// The plan of reduced flashing from the stretches settled and the store's records (only asked for
// once settledStretches() has them).
std::shared_ptr<const present::FlashPlan> planFromTheStore() {
  const auto settled = settledStretches();
  records::Cursor cursor(pageStore());
  present::Palette palette{};
  return present::FlashPlan::of(settled->stretches, [&](std::uint32_t first, std::uint32_t end,
                                                        const present::PictureVisitor& visit) {
    for (std::uint32_t record = first; record < end && cursor.moveTo(record); ++record) {
      const display::RetraceView view = cursor.view();
      palette = present::paletteOf(view.dac);
      if (!visit(present::Picture{view.picture.data(), &palette, nullptr})) return;
    }
  });
}

class Page {
 public:
  Page(player::Start start, bool reduced) : player_(pageStore(), start) {
    // The display says so at the start while the title card's flashing is still to come.
    const bool flashingAhead = start.record < show::sceneByKey("title")->endRecord();
    const std::string notice =
        flashingAhead ? std::string(present::flashingNoticeAtStart(reduced)) : std::string();
    if (reduced) {
      // Nothing is shown until reduced flashing is on.
      player_.setHeld(true);
      wanted_ = Wanted{true, notice, true};
    } else {
      introFlashingChanged(0, notice.c_str(), 1);
    }
  }

  // A tick: returns the time of the next one, on the page's clock (Infinity: on a command).
  double tick(double nowMs) {
    switchFlashingWhenReady();
    followTheCount();
    const player::Frame frame = player_.tick(static_cast<std::int64_t>(nowMs * 1e6));
    // Held for reduced flashing at the start, nothing is shown yet (the switch redraws).
    // With reduced flashing on, a record the worker's count has not settled yet is not shown,
    // not even again.
    const bool waitingForThePlan = (wanted_ && wanted_->atStart) ||
                                   (flashing_.reduced() && frame.status.record >= settledEnd_);
    if (frame.view != nullptr && !waitingForThePlan)
      present(*frame.view, frame.status, frame.changed);
    bool told = false;
    for (const player::Notice& n : player_.takeNotices()) {
      update(n.status, static_cast<int>(n.event), player::messageFor(n.event, n.status));
      told = true;
    }
    if (!told) update(frame.status, -1);
    // While the plan waits for the worker's count, the page looks again every 50 ms.
    if (wanted_ || settledEnd_ < show::kShowRecords)
      return std::min(nowMs + 50, wakeMs(frame.wakeNs));
    return wakeMs(frame.wakeNs);
  }

  void command(int kind, double value) {
    const auto v = static_cast<std::int64_t>(value);
    switch (kind) {
      case kTogglePause:
        player_.togglePause();
        break;
      case kSetPaused:
        player_.setPaused(v != 0);
        break;
      case kStep:
        player_.step(v);
        break;
      case kSeekBy:
        player_.seekBy(v);
        break;
      case kSeekTo:
        player_.seekTo(v);
        break;
      case kHold:
        hiddenHold_ = v != 0;
        player_.setHeld(hiddenHold_ || (wanted_ && wanted_->atStart));
        break;
      case kBackwards:
        player_.setBackwards(v != 0);
        break;
      case kRedraw:
        player_.redraw();
        break;
      case kAction: {
        const auto action = static_cast<player::Action>(v % 100);
        if (player::perform(player_, action, static_cast<int>(v / 100))) break;
        if (action == player::Action::toggleFlashing) {
          const bool reduced = wanted_ ? !wanted_->reduced : !flashing_.reduced();
          wanted_ = Wanted{reduced, std::string(present::flashingNoticeSwitched(reduced)), false};
          switchFlashingWhenReady();
        }
        break;
      }
      default:
        break;
    }
  }

  // The picture of `record` for the bar's preview, through the same pipeline (so with reduced
  // flashing when it is on), as RGBA; null when the store does not have it yet.
  const std::uint8_t* preview(std::uint32_t record) {
    if (flashing_.reduced() && record >= settledEnd_) return nullptr;
    if (!previewCursor_.moveTo(record)) return nullptr;
    present::writeRgba(pipeline_.prepare(previewCursor_.view(), record), previewRgba_);
    return previewRgba_.data();
  }

 private:
  struct Wanted {
    bool reduced = false;
    std::string notice;
    bool atStart = false;
  };

  static double wakeMs(std::int64_t wakeNs) {
    return wakeNs == player::kForever ? INFINITY : static_cast<double>(wakeNs) / 1e6;
  }

  // Carries out a switch of reduced flashing asked for, once the plan can be made (switching off
  // needs nothing).
  void switchFlashingWhenReady() {
    if (!wanted_) return;
    if (wanted_->reduced && !flashing_.reduced()) {
      const auto settled = settledStretches();
      // At the start the show waits until the count is a second ahead of it, so that it does not
      // start and stop at once.
      const std::uint32_t ahead = std::min<std::uint32_t>(
          show::kShowRecords, player_.status().target + show::kRetracesPerSecond);
      if (!settled || (wanted_->atStart && settled->end < ahead)) {
        std::uint32_t done = 0;
        std::uint32_t total = 1;
        introPlanProgress(&done, &total);
        introPreparingPlan(done, total);
        toldPreparing_ = true;
        return;
      }
      // A plan made before from fewer stretches is made again.
      if (settled->stretches.stretches.size() != stretchesPlanned_) flashing_.renew();
      flashing_.set(true);
      stretchesPlanned_ = settled->stretches.stretches.size();
      settledEnd_ = settled->end;
      player_.setReadableEnd(settledEnd_);
    } else {
      flashing_.set(wanted_->reduced);
      if (!wanted_->reduced) {
        settledEnd_ = show::kShowRecords;
        player_.setReadableEnd(settledEnd_);
      }
    }
    const Wanted w = *wanted_;
    wanted_.reset();
    introFlashingChanged(w.reduced ? 1 : 0, w.notice.c_str(), w.atStart ? 1 : 0);
    if (w.atStart) player_.setHeld(hiddenHold_);
    player_.redraw();
    followTheCount();
  }

  // With reduced flashing on before the worker's count is whole: the plan made again from the
  // stretches settled since, the player let on to the records settled, and, while the player waits
  // for the count, the status line says how far it is.
  void followTheCount() {
    if (!flashing_.reduced() || settledEnd_ >= show::kShowRecords) {
      // A switch still waiting for the count says how far it is itself.
      if (!wanted_ && toldPreparing_) {
        introPreparingPlan(1, 1);
        toldPreparing_ = false;
      }
      return;
    }
    if (const auto settled = settledStretches()) {
      if (settled->stretches.stretches.size() != stretchesPlanned_) {
        flashing_.renew();
        stretchesPlanned_ = settled->stretches.stretches.size();
        player_.redraw();
      }
      settledEnd_ = settled->end;
      player_.setReadableEnd(settledEnd_);
    }
    const player::Status s = player_.status();
    const bool waitsForTheCount = s.target >= settledEnd_;
    if (waitsForTheCount || toldPreparing_)
      introPreparingPlan(waitsForTheCount ? settledEnd_ : 1,
                         waitsForTheCount ? show::kShowRecords : 1);
    toldPreparing_ = waitsForTheCount;
  }

  void present(const display::RetraceView& view, const player::Status& status, bool changed) {
    // A filter may show an unchanged record otherwise, or have changed the one on screen.
    const bool filtered = flashing_.changes(status.record);
    if (changed || filtered || filteredOnScreen_) {
      present::writeRgba(pipeline_.prepare(view, status.record), rgba_);
      introPresent(rgba_.data(), status.record);
      filteredOnScreen_ = filtered;
    }
  }

  static void update(const player::Status& s, int event, const std::string& message = {}) {
    const std::string title = player::windowTitle(s);
    introUpdate(s.record, s.paused ? 1 : 0, s.seeking ? 1 : 0, static_cast<int>(s.phase), event,
                message.c_str(), title.c_str(), s.speedEighths, s.backwards ? 1 : 0);
  }

  present::Pipeline pipeline_;
  present::FlashingSwitch flashing_{pipeline_, planFromTheStore};
  player::Player player_;
  records::Cursor previewCursor_{pageStore()};
  std::optional<Wanted> wanted_;  // a switch of reduced flashing not yet carried out
  bool hiddenHold_ = false;
  // With reduced flashing on: the stretches its plan was made from, and the end of the records the
  // worker's count has settled (all of them once it is whole, or with reduced flashing off).
  std::size_t stretchesPlanned_ = 0;
  std::uint32_t settledEnd_ = show::kShowRecords;
  bool toldPreparing_ = false;     // the page was told the plan is being prepared
  bool filteredOnScreen_ = false;  // the picture on screen is one a filter changed
  std::array<std::uint8_t, display::kPictureBytes * 4> rgba_{};
  std::array<std::uint8_t, display::kPictureBytes * 4> previewRgba_{};
};

std::unique_ptr<Page>& thePage() {
  static std::unique_ptr<Page> page;
  return page;
}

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

extern "C" EMSCRIPTEN_KEEPALIVE void intro_start(int record, int paused, int reduced) {
  // The data files only for what the page says about them: the worker runs the show.
  web::dataFilesFrom(web::fetchedFromPage(assets::kFontFileName),
                     web::fetchedFromPage(assets::kWaveFileName));
  player::Start start;
  start.record = static_cast<std::uint32_t>(record < 0 ? 0 : record);
  start.paused = paused != 0;
  thePage() = std::make_unique<Page>(start, reduced != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE double intro_tick(double nowMs) {
  return thePage()->tick(nowMs);
}

extern "C" EMSCRIPTEN_KEEPALIVE void intro_command(int kind, double value) {
  thePage()->command(kind, value);
}

// The bar's preview of `record`: its picture as 320x200 RGBA (null while the store does not have
// it), and its time and step ("0:13.66 Orbiting blocks").
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* intro_preview(std::uint32_t record) {
  return thePage()->preview(record);
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_preview_label(std::uint32_t record) {
  static std::string label;
  label = player::timeOf(record) + " " + player::stepName(record);
  return label.c_str();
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
