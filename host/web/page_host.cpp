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
// The page is a thin adapter to the front-end kit (host/player/): it reads the key map, the
// actions, the commands and the timeline by name from `intro_describe` (one JSON description),
// hands its keys (`intro_key`, `intro_key_up`), clicks (`intro_click`) and commands
// (`intro_command`, by name) over, and draws what it is told: the picture, the state, the
// on-screen display (message, its opacity, the help) and the bar (`intro_bar`). The messages, their
// timings and fades, the rule for held keys, the click rule, the bar's model and the times are the
// kit's; no number or order of the show's is restated in JavaScript.
//
// The page script provides `Module.introFiles` (the fetched data files, host/web/page_files.hpp)
// and `Module.introPage` with `present(rgba, record)`, `update(state)`, `preparing(done, total)`
// and `flashing(reduced)`; it calls `intro_start(record, paused, reduced)` once, then
// `intro_tick` and the rest. The run never returns to an end: the page keeps the end state,
// where Space plays the show again.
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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/vga.hpp"
#include "host/player/bar.hpp"
#include "host/player/clicks.hpp"
#include "host/player/keys.hpp"
#include "host/player/messages.hpp"
#include "host/player/osd.hpp"
#include "host/player/picture_rules.hpp"
#include "host/player/player.hpp"
#include "host/present/flashing_switch.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/present/store_pictures.hpp"
#include "host/records/store.hpp"
#include "host/web/fetched_files.hpp"
#include "host/web/page_files.hpp"
#include "show/timeline.hpp"

// clang-format off
EM_JS(void, introPresent, (const std::uint8_t* rgba, std::uint32_t record), {
  Module.introPage.present(HEAPU8.subarray(rgba, rgba + 256000), record);
});
EM_JS(void, introUpdate, (std::uint32_t record, int paused, int seeking, const char* phase,
                          const char* title, int speedEighths, int backwards,
                          const char* message, int messageOpacity256, int help,
                          double clockMs), {
  Module.introPage.update({ record, paused: paused !== 0, seeking: seeking !== 0,
                            phase: UTF8ToString(phase), title: UTF8ToString(title), speedEighths,
                            backwards: backwards !== 0, message: UTF8ToString(message),
                            messageOpacity: messageOpacity256 / 256, help: help !== 0, clockMs });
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
// The key help up or down, at once (each tick says it again).
EM_JS(void, introShowHelp, (int shown), {
  Module.introPage.help(shown !== 0);
});
// The mode now on (the display says so through the kit); `atStart` when no one chose it yet.
EM_JS(void, introFlashingChanged, (int reduced, int atStart), {
  Module.introPage.flashing(reduced !== 0, atStart !== 0);
});
// clang-format on

namespace {

// The commands the page sends by name (intro_command), with their value.
// seekToClock's value is a moment on the show's clock in milliseconds (the closing delay's
// included); seekTo's a record.
constexpr std::array<std::string_view, 9> kCommandNames = {
    "togglePause", "setPaused", "step",      "seekBy", "seekTo",
    "seekToClock", "hold",      "backwards", "redraw"};

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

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
  for (std::size_t i = 0; i < pairs.size(); i += 2)
    settled.stretches.stretches.push_back({pairs[i], pairs[i + 1]});
  // The worker posts each record before it counts it, so the store has the records their plan
  // keeps already; a store that the page's runtime has not taken in yet waits.
  if (pageStore().available() < present::FlashPlan::keptEndOf(settled.stretches))
    return std::nullopt;
  return settled;
}

// The plan of reduced flashing from the stretches settled and the store's records (only asked for
// once settledStretches() has them).
std::shared_ptr<const present::FlashPlan> planFromTheStore() {
  const auto settled = settledStretches();
  return present::FlashPlan::of(settled->stretches, present::storeRange(pageStore()));
}

class Page {
 public:
  Page(player::Start start, bool reduced) : player_(pageStore(), start) {
    // The display says so at the start while the title card's flashing is still to come.
    const std::string notice = player::flashingNoticeShows(start.record)
                                   ? std::string(present::flashingNoticeAtStart(reduced))
                                   : std::string();
    if (reduced) {
      // Nothing is shown until reduced flashing is on.
      player_.setHeld(true);
      wanted_ = Wanted{true, notice, true};
    } else {
      introFlashingChanged(0, 1);
      say(notice, player::kFlashingNoticeNs);
    }
  }

  // A tick: returns the time of the next one, on the page's clock (Infinity: on a command).
  double tick(double nowMs) {
    const auto nowNs = static_cast<std::int64_t>(nowMs * 1e6);
    switchFlashingWhenReady();
    followTheCount();
    // A click whose double-click time has passed without a second one.
    if (clicks_.due(nowNs)) player_.togglePause();
    const player::Frame frame = player_.tick(nowNs);
    // Held for reduced flashing at the start, nothing is shown yet (the switch redraws).
    // With reduced flashing on, a record the worker's count has not settled yet is not shown,
    // not even again.
    const bool waitingForThePlan = (wanted_ && wanted_->atStart) ||
                                   (flashing_.reduced() && frame.status.record >= settledEnd_);
    if (frame.view != nullptr && !waitingForThePlan)
      present(*frame.view, frame.status, frame.changed);
    for (const player::Notice& n : player_.takeNotices())
      say(player::messageFor(n.event, n.status));
    for (const Said& m : said_) osd_.say(m.text, nowNs, m.forNs);
    said_.clear();
    const player::Status& s = frame.status;
    const player::OnScreenDisplay::State display =
        osd_.at(nowNs, s.paused || s.phase == player::Phase::ended);
    const std::string title = player::windowTitle(s);
    introUpdate(s.record, s.paused ? 1 : 0, s.seeking ? 1 : 0,
                std::string(player::phaseName(s.phase)).c_str(), title.c_str(), s.speedEighths,
                s.backwards ? 1 : 0, display.message.c_str(), display.messageOpacity256,
                display.help ? 1 : 0, static_cast<double>(s.clockNs) / 1e6);
    std::int64_t wakeNs = std::min({frame.wakeNs, display.changesNs, clicks_.wakeNs()});
    // While the plan waits for the worker's count, the page looks again every 50 ms.
    if (wanted_ || settledEnd_ < show::kShowRecords)
      wakeNs = std::min<std::int64_t>(wakeNs, nowNs + 50'000'000);
    return wakeNs == player::kForever ? INFINITY : static_cast<double>(wakeNs) / 1e6;
  }

  // A command by name; false for a name that is none.
  bool command(std::string_view name, double value) {
    const auto v = static_cast<std::int64_t>(value);
    if (name == "togglePause")
      player_.togglePause();
    else if (name == "setPaused")
      player_.setPaused(v != 0);
    else if (name == "step")
      player_.step(v);
    else if (name == "seekBy")
      player_.seekBy(v);
    else if (name == "seekTo")
      player_.seekTo(v);
    else if (name == "seekToClock")
      player_.seekToClock(static_cast<std::int64_t>(std::llround(value * 1e6)));
    else if (name == "hold") {
      hiddenHold_ = v != 0;
      player_.setHeld(hiddenHold_ || (wanted_ && wanted_->atStart));
    } else if (name == "backwards") {
      player_.setBackwards(v != 0);
      if (v == 0) heldKey_.clear();
    } else if (name == "redraw")
      player_.redraw();
    else
      return false;
    return true;
  }

  // A key: null when the key map does not have it (the browser keeps it), else the name of an
  // action the page carries out itself (fullscreen, the screenshot), or "" when it is done.
  const char* key(const player::KeyPress& press) {
    const player::KeyOutcome out =
        player::dispatchKey(press, player_.status().paused, player::Edition::page);
    if (!out.bound) return nullptr;
    if (!out.action) return "";
    const player::Action action = *out.action;
    heldKey_.pressed(press, action);
    return carryOut(action, out.digit);
  }

  // An action by name, as a button of the page asks for it: as for a key.
  const char* action(std::string_view name) {
    const std::optional<player::Action> action = player::actionNamed(name);
    if (!action) return nullptr;
    return carryOut(*action, 0);
  }

  // Carries out `action`: "" when done, else the name of an action the page carries out itself.
  const char* carryOut(player::Action action, int digit) {
    if (player::perform(player_, action, digit)) return "";
    switch (action) {
      case player::Action::toggleHelp:
        osd_.toggleHelp();
        introShowHelp(osd_.helpShown() ? 1 : 0);
        return "";
      case player::Action::leaveFullscreen:
        if (osd_.dismissHelp()) {
          introShowHelp(0);
          return "";
        }
        break;
      case player::Action::toggleFlashing: {
        const bool reduced = wanted_ ? !wanted_->reduced : !flashing_.reduced();
        wanted_ = Wanted{reduced, std::string(present::flashingNoticeSwitched(reduced)), false};
        switchFlashingWhenReady();
        return "";
      }
      default:
        break;
    }
    actionName_ = player::actionName(action);
    return actionName_.c_str();
  }

  void keyUp(std::string_view name) {
    if (heldKey_.released(name)) player_.setBackwards(false);
  }

  // A click on the picture at (x, y): true for a double click (the page toggles fullscreen).
  bool click(double nowMs, double x, double y) {
    return clicks_.click(static_cast<std::int64_t>(nowMs * 1e6), x, y) ==
           player::ClickRule::Click::doubleClick;
  }

  // Says `text` on the display from the next tick (a command is followed by one at once).
  void say(const std::string& text, std::int64_t forNs = player::kMessageNs) {
    if (!text.empty()) said_.push_back({text, forNs});
  }

  // The picture of `record` for the bar's preview, through the same pipeline (so with reduced
  // flashing when it is on), as RGBA; null when the store does not have it yet.
  const std::uint8_t* preview(std::uint32_t record) {
    if (flashing_.reduced() && record >= settledEnd_) return nullptr;
    if (!previewCursor_.moveTo(record)) return nullptr;
    present::writeRgba(pipeline_.prepare(previewCursor_.view(), record), previewRgba_);
    return previewRgba_.data();
  }

  std::uint32_t record() const { return player_.status().record; }

 private:
  struct Wanted {
    bool reduced = false;
    std::string notice;
    bool atStart = false;
  };
  struct Said {
    std::string text;
    std::int64_t forNs;
  };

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
    introFlashingChanged(w.reduced ? 1 : 0, w.atStart ? 1 : 0);
    say(w.notice, w.atStart ? player::kFlashingNoticeNs : player::kMessageNs);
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
    if (!redrawRule_.draw(changed, flashing_.changes(status.record))) return;
    present::writeRgba(pipeline_.prepare(view, status.record), rgba_);
    introPresent(rgba_.data(), status.record);
  }

  present::Pipeline pipeline_;
  present::FlashingSwitch flashing_{pipeline_, planFromTheStore};
  player::Player player_;
  player::OnScreenDisplay osd_;
  player::ClickRule clicks_;
  player::HeldKey heldKey_;
  player::RedrawRule redrawRule_;
  std::vector<Said> said_;  // what to say at the next tick
  std::string actionName_;
  records::Cursor previewCursor_{pageStore()};
  std::optional<Wanted> wanted_;  // a switch of reduced flashing not yet carried out
  bool hiddenHold_ = false;
  // With reduced flashing on: the stretches its plan was made from, and the end of the records the
  // worker's count has settled (all of them once it is whole, or with reduced flashing off).
  std::size_t stretchesPlanned_ = 0;
  std::uint32_t settledEnd_ = show::kShowRecords;
  bool toldPreparing_ = false;  // the page was told the plan is being prepared
  std::array<std::uint8_t, display::kPictureBytes * 4> rgba_{};
  std::array<std::uint8_t, display::kPictureBytes * 4> previewRgba_{};
};

std::unique_ptr<Page>& thePage() {
  static std::unique_ptr<Page> page;
  return page;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The timeline as the bar shows it, on the show's one clock: {"records": 4229, "length":
// "1:08.09", "lengthMs": 68089.557, "closing": {"at", "label", "title"}, "scenes": [{"name",
// "number", "first", "length", "at", "title"}, ...]}.
std::string timelineJson() {
  const player::BarStretch closing = player::barClosing();
  std::string out = "{\"records\":" + std::to_string(player::barRecords()) +
                    ",\"length\":" + quoted(player::showLength()) +
                    ",\"lengthMs\":" + number(static_cast<double>(player::kClockLengthNs) / 1e6) +
                    ",\"closing\":{\"at\":" + number(closing.at) +
                    ",\"label\":" + quoted(closing.label) + ",\"title\":" + quoted(closing.title) +
                    "},\"scenes\":[";
  bool first = true;
  for (const player::BarMark& m : player::barMarks()) {
    if (!first) out += ',';
    first = false;
    out += "{\"name\":" + quoted(m.name) + ",\"number\":" + std::to_string(m.number) +
           ",\"first\":" + std::to_string(m.first) + ",\"length\":" + std::to_string(m.length) +
           ",\"at\":" + number(m.at) + ",\"title\":" + quoted(m.title) + "}";
  }
  return out + "]}";
}

template <typename Names>
std::string namesJson(const Names& names) {
  std::string out = "[";
  for (const auto& n : names) {
    if (out.size() > 1) out += ',';
    out += quoted(n);
  }
  return out + "]";
}

}  // namespace

// What the page reads at its start, by name: {"keys": the key map's page bindings (keys, the
// actions by name while playing and paused, what they do), "actions": every action's name,
// "commands": the names intro_command takes, "timeline": the bar's timeline}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_describe() {
  static const std::string json = [] {
    std::vector<std::string> actions;
    for (player::Action a : player::allActions()) actions.emplace_back(player::actionName(a));
    return "{\"keys\":" + player::keyMapJson() + ",\"actions\":" + namesJson(actions) +
           ",\"commands\":" + namesJson(kCommandNames) + ",\"timeline\":" + timelineJson() + "}";
  }();
  return json.c_str();
}

// The record up at `clockMs` on the show's clock (the bar's preview of a point on it).
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t intro_record_at_clock(double clockMs) {
  return static_cast<std::uint32_t>(player::recordAtClock(std::llround(clockMs * 1e6)));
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

// A command by name (one of "commands" in intro_describe); 0 for a name that is none.
extern "C" EMSCRIPTEN_KEEPALIVE int intro_command(const char* name, double value) {
  return thePage()->command(name, value) ? 1 : 0;
}

// A key as the key map names it (`name`, and `plain`: the same key without Shift), with the
// modifiers and whether it is a repeat of a held key: null when the key map does not have it,
// else the name of an action the page carries out itself, or "" when the kit has.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_key(const char* name, const char* plain,
                                                      int shift, int alt, int repeat) {
  return thePage()->key({name, plain, shift != 0, alt != 0, repeat != 0});
}
// A key let go ("Shift" for either Shift key).
extern "C" EMSCRIPTEN_KEEPALIVE void intro_key_up(const char* name) {
  thePage()->keyUp(name);
}

// A click or tap on the picture at (x, y) in CSS pixels at `nowMs`: 1 for a double click, which
// toggles fullscreen; a single one pauses or resumes at the tick its double-click time has
// passed.
extern "C" EMSCRIPTEN_KEEPALIVE int intro_click(double nowMs, double x, double y) {
  return thePage()->click(nowMs, x, y) ? 1 : 0;
}

// An action by name (one of "actions" in intro_describe), as a button asks for it: null for a name
// that is none, else the name of an action the page carries out itself, or "" when the kit has.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_action(const char* name) {
  return thePage()->action(name);
}

// Says `text` on the display, as the show's own messages are said.
extern "C" EMSCRIPTEN_KEEPALIVE void intro_say(const char* text) {
  thePage()->say(text);
}

// The bar at the moment `clockMs` of the show's clock: {"at": where the knob stands (0 to 1),
// "clock": "0:13.66", "time": "0:13.66 / 1:08.09", "text": "0:13.66 of 1:08.09"}.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_bar(double clockMs) {
  static std::string json;
  const std::int64_t ns = std::llround(clockMs * 1e6);
  json = "{\"at\":" + number(player::barFraction(ns)) +
         ",\"clock\":" + quoted(player::clockTime(ns)) +
         ",\"time\":" + quoted(player::barTime(ns)) +
         ",\"text\":" + quoted(player::barValueText(ns)) + "}";
  return json.c_str();
}
// The moment under the pointer at `fraction` of the bar's width, in milliseconds on the show's
// clock.
extern "C" EMSCRIPTEN_KEEPALIVE double intro_bar_clock(double fraction) {
  return static_cast<double>(player::barClockAt(fraction)) / 1e6;
}

// The file name a screenshot of `record` is saved under.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_screenshot_name(std::uint32_t record) {
  static std::string name;
  name = player::screenshotName(record);
  return name.c_str();
}
// The page saved the screenshot of `record`: the display says so.
extern "C" EMSCRIPTEN_KEEPALIVE void intro_screenshot_saved(std::uint32_t record) {
  thePage()->say(player::screenshotSaved(player::screenshotName(record)));
}

// The bar's preview of `record`: its picture as 320x200 RGBA (null while the store does not have
// it), and its time and step ("0:13.66 Orbiting blocks").
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* intro_preview(std::uint32_t record) {
  return thePage()->preview(record);
}
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_preview_label(std::uint32_t record) {
  static std::string label;
  label = player::previewLabel(player::clockOf(record));
  return label.c_str();
}
// The same for the moment `clockMs` of the bar: a record's time, or in the closing delay the
// moment itself ("1:05.00 Closing delay"), since the delay's one record spans 7.69 s of the bar.
extern "C" EMSCRIPTEN_KEEPALIVE const char* intro_preview_label_at(double clockMs) {
  static std::string label;
  label = player::previewLabel(std::llround(clockMs * 1e6));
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
