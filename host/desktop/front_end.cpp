#include "host/desktop/front_end.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/common/modules.hpp"
#include "host/common/output_file.hpp"
#include "host/desktop/pacing_report.hpp"
#include "host/desktop/wall_clock.hpp"
#include "host/player/bar.hpp"
#include "host/player/keys.hpp"
#include "host/player/messages.hpp"
#include "show/timeline.hpp"

namespace desktop {
namespace {

// The spin at the end of each wait. Timer wake-ups come within tens of microseconds of the time
// asked for once the timer slack is small.
constexpr std::int64_t kSpinNs = 50'000;
// Events are looked at at least this often while the program waits for them (paused, in the
// closing delay): once a retrace period, as while playing. Each look is a wake-up, which costs
// the processor about as much as drawing a small change of the picture.
constexpr std::int64_t kEventPollNs = 1'000'000'000 / 70;
// In fullscreen the pointer hides after this long without a movement.
constexpr std::int64_t kCursorIdleNs = 1'500'000'000;

// The key map's name of an SDL key, or an empty one.
std::string keyName(const SDL_Keysym& k) {
  const SDL_Keycode c = k.sym;
  const bool shift = (k.mod & KMOD_SHIFT) != 0;
  if (c >= SDLK_a && c <= SDLK_z) return std::string(1, static_cast<char>('A' + (c - SDLK_a)));
  if (c >= SDLK_0 && c <= SDLK_9) return std::string(1, static_cast<char>('0' + (c - SDLK_0)));
  switch (c) {
    case SDLK_SPACE:
      return "Space";
    case SDLK_RIGHT:
      return "Right";
    case SDLK_LEFT:
      return "Left";
    case SDLK_UP:
      return "Up";
    case SDLK_DOWN:
      return "Down";
    case SDLK_PAGEUP:
      return "PageUp";
    case SDLK_PAGEDOWN:
      return "PageDown";
    case SDLK_HOME:
      return "Home";
    case SDLK_END:
      return "End";
    case SDLK_PERIOD:
      return ".";
    case SDLK_COMMA:
      return ",";
    case SDLK_LESS:
      return "Shift+,";
    case SDLK_GREATER:
      return "Shift+.";
    case SDLK_LEFTBRACKET:
      return "[";
    case SDLK_RIGHTBRACKET:
      return "]";
    case SDLK_BACKSPACE:
      return "Backspace";
    case SDLK_SLASH:
      return shift ? "?" : "";
    case SDLK_QUESTION:
      return "?";
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "Enter";
    case SDLK_ESCAPE:
      return "Escape";
    case SDLK_F1:
      return "F1";
    case SDLK_F11:
      return "F11";
    case SDLK_F12:
      return "F12";
    default:
      return "";
  }
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(Window& window, const records::Store& store,
                               const assets::DataFiles& files, bool onScreenDisplay,
                               FlashPlanSource plans)
    : window_(window),
      flashing_(pipeline_, plans.make),
      plans_(std::move(plans)),
      drawOsd_(onScreenDisplay),
      previewCursor_(store) {
  std::copy_n(files.font.begin(), std::min(files.font.size(), fontBytes_.size()),
              fontBytes_.begin());
  font_ = &present::overlayFont(fontBytes_);
}

std::int64_t WindowFrontEnd::nowNs() {
  return desktop::nowNs();
}

bool WindowFrontEnd::overlayNow() {
  const player::Status s = player_->status();
  const player::OnScreenDisplay::State now =
      osd_.at(nowNs(), s.paused || s.phase == player::Phase::ended);
  overlay_.helpTitle = "Keys";
  overlay_.help.clear();
  if (now.help)
    for (const player::KeyRow& row : player::keyRows(player::Edition::window))
      overlay_.help.push_back({row.keys, row.what, row.brief});
  overlay_.message.clear();
  if (!now.message.empty()) overlay_.message.push_back(now.message);
  overlay_.opacity256 = drawOsd_ ? now.opacity256 : 0;
  overlay_.stats.clear();
  if (drawOsd_ && statsShown_) overlay_.stats = windowStatistics(*player_, window_, shown_);
  barNow(s, nowNs());
  return overlay_.visible();
}

const player::BarLayout& WindowFrontEnd::layout() {
  const present::Rect area = window_.pictureArea();
  if (!layout_ || area.w != layoutArea_.w || area.h != layoutArea_.h) {
    layout_.emplace(area.w, area.h, present::glyphScale(area.h));
    layoutArea_ = area;
    previewRecord_ = -1;
  }
  layoutArea_ = area;
  return *layout_;
}

// The bar is up on a movement of the pointer and for kBarIdleNs after it, and all the while the
// show holds its picture, the pointer rests on the bar or drags the knob; not while the key help
// is up.
void WindowFrontEnd::barNow(const player::Status& status, std::int64_t nowNs) {
  const player::BarLayout& bar = layout();
  const bool onStrip = pointerIn_ && bar.onStrip(pointerX_, pointerY_);
  // The key help takes the picture for itself: the bar gives way to it.
  const bool shown = drawOsd_ && !osd_.helpShown() &&
                     (status.paused || status.phase == player::Phase::ended || dragging_ ||
                      onStrip || (pointerIn_ && nowNs - lastMotionNs_ < player::kBarIdleNs));
  if (!shown) {
    overlay_.bar = {};
    barKey_ = {};
    return;
  }
  overlay_.bar = bar.at(status.clockNs);
  std::int64_t previewed = -1;
  if (pointerIn_ && bar.seeks(pointerX_, pointerY_)) {
    const std::int64_t clockNs = bar.clockAt(pointerX_);
    const std::int64_t record = player::recordAtClock(clockNs);
    // The preview's picture goes through the pipeline as the picture on screen does (with
    // reduced flashing when it is on), from a cursor of its own.
    if (record != previewRecord_ || flashing_.reduced() != previewReduced_) {
      if (previewCursor_.moveTo(static_cast<std::uint32_t>(record))) {
        present::thumbnail(
            pipeline_.prepare(previewCursor_.view(), static_cast<std::uint32_t>(record)),
            bar.thumbWidth(), bar.thumbHeight(), thumb_);
        previewRecord_ = record;
        previewReduced_ = flashing_.reduced();
      } else {
        previewRecord_ = -1;  // not in the store yet
      }
    }
    if (previewRecord_ == record) {
      bar.addPreview(overlay_.bar, pointerX_, player::previewLabel(clockNs));
      overlay_.bar.thumbPixels = thumb_;
      previewed = clockNs;
    }
  }
  const present::BarText& time = overlay_.bar.texts.back();
  barKey_ = {true,
             overlay_.bar.playedX,
             time.text,
             overlay_.bar.previewBox.x,
             overlay_.bar.previewBox.w,
             previewed};
}

void WindowFrontEnd::present(const display::RetraceView& view, const player::Status& status,
                             bool changed) {
  followState(status);
  const bool overlay = overlayNow();
  if (!redrawRule_.draw(changed, flashing_.changes(status.record), overlay)) return;
  window_.present(pipeline_.prepare(view, status.record), overlay_, *font_);
  overlayOnScreen_ = overlay;
  barOnScreen_ = barKey_;
  if (changed) ++shown_;
}

void WindowFrontEnd::say(const std::string& message) {
  say(message, player::kMessageNs);
}

void WindowFrontEnd::say(const std::string& message, std::int64_t forNs) {
  if (message.empty()) return;
  osd_.say(message, nowNs(), forNs);
  player_->redraw();
}

void WindowFrontEnd::followState(const player::Status& status) {
  const std::string title = player::windowTitle(status);
  if (title != title_) {
    window_.setTitle(title);
    title_ = title;
  }
}

void WindowFrontEnd::notify(player::Event event, const player::Status& status) {
  followState(status);
  if (event == player::Event::held) {
    // The time on the show's one clock: in the closing delay, how far it has gone.
    std::printf("intro: paused at retrace %u (%.2f s)\n", status.record,
                static_cast<double>(status.clockNs) / 1e9);
    std::fflush(stdout);
  }
  say(player::messageFor(event, status));
}

// Between pictures: the count of the flashes followed (the plan, the records settled), a click
// whose double-click time has passed, the fade of a message while pictures do not come, the
// pointer.
void WindowFrontEnd::tick() {
  followTheCount();
  if (clicks_.due(nowNs())) player_->togglePause();
  const bool wasOnScreen = overlayOnScreen_;
  const bool overlay = overlayNow();
  // The display went, or the bar came, went or changed (its time, its preview).
  if ((wasOnScreen && !overlay) || barKey_ != barOnScreen_) player_->redraw();
  if (window_.fullscreen() && cursorShown_ && nowNs() - lastMotionNs_ > kCursorIdleNs) {
    window_.showCursor(false);
    cursorShown_ = false;
  }
}

void WindowFrontEnd::sleepUntil(std::int64_t deadlineNs) {
  // Input was looked at just before; what comes during the sleep waits for the next retrace.
  sleepUntilNs(deadlineNs, kSpinNs);
}

// Waits for events up to the deadline (at most kEventPollNs): those that came already, or else
// those that come by the end of one sleep. SDL's own wait is not used: it wakes itself with a
// message to the window sent over a second connection, and when the event that ends the wait also
// ends the program, that message can reach the X server after the window is gone; the server's
// error (BadWindow) then ends the program with exit code 1.
void WindowFrontEnd::waitForInput(std::int64_t deadlineNs) {
  const std::int64_t leftNs = deadlineNs == player::kForever ? kEventPollNs : deadlineNs - nowNs();
  const std::int64_t endNs = nowNs() + std::clamp<std::int64_t>(leftNs, 1'000'000, kEventPollNs);
  if (!takeEvents() && !host::interruptRequested()) {
    sleepUntilNs(endNs, 0);
    takeEvents();
  }
  tick();
  checkInterrupt();
}

void WindowFrontEnd::pollInput() {
  takeEvents();
  tick();
  checkInterrupt();
}

bool WindowFrontEnd::takeEvents() {
  SDL_Event e;
  bool any = false;
  while (SDL_PollEvent(&e) != 0) {
    handle(e);
    any = true;
  }
  return any;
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
      if (e.window.event == SDL_WINDOWEVENT_ENTER) pointerIn_ = true;
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointerIn_ = false;
      // A key held to play backwards is let go when the window loses the keyboard.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        heldKey_.clear();
        player_->setBackwards(false);
        dragging_ = false;
      }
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
    case SDL_KEYUP:
      handleKeyUp(e.key);
      break;
    case SDL_MOUSEMOTION:
      lastMotionNs_ = nowNs();
      if (!cursorShown_) {
        window_.showCursor(true);
        cursorShown_ = true;
      }
      pointerAt(e.motion.x, e.motion.y);
      if (dragging_) player_->seekToClock(layout().clockAt(pointerX_));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        pointerAt(e.button.x, e.button.y);
        pressAt(nowNs());
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) dragging_ = false;
      break;
    case SDL_MOUSEWHEEL: {
      // Each notch is a key of the key map's ("Wheel up": on); a wheel that the system turns
      // the other way round reports it.
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
      for (int i = 0; i < std::min(std::abs(notches), 10); ++i)
        keyNamed(notches > 0 ? "Wheel up" : "Wheel down", shift, false, false);
      break;
    }
    default:
      break;
  }
}

void WindowFrontEnd::pointerAt(int x, int y) {
  // SDL gives the pointer in the window's coordinates; the picture's pixels may be more of them
  // (a HiDPI display).
  int w = 0, h = 0;
  window_.size(w, h);
  const double kx = w > 0 ? static_cast<double>(window_.outputWidth()) / w : 1;
  const double ky = h > 0 ? static_cast<double>(window_.outputHeight()) / h : 1;
  const present::Rect area = window_.pictureArea();
  pointerX_ = static_cast<int>(x * kx) - area.x;
  pointerY_ = static_cast<int>(y * ky) - area.y;
  pointerIn_ = true;
}

// On the bar, a press seeks to the moment under it and the knob follows the pointer until the
// button comes up; anywhere on the bar's strip it never reaches the click rule, so it never
// pauses. Elsewhere a double click toggles fullscreen; a single one pauses once it cannot become
// one (tick()).
void WindowFrontEnd::pressAt(std::int64_t nowNs) {
  const player::BarLayout& bar = layout();
  if (!overlay_.bar.shown() || !bar.onStrip(pointerX_, pointerY_)) {
    if (clicks_.click(nowNs, pointerX_, pointerY_) == player::ClickRule::Click::doubleClick)
      fullscreen();
    return;
  }
  lastMotionNs_ = nowNs;
  if (!bar.seeks(pointerX_, pointerY_)) return;
  dragging_ = true;
  player_->seekToClock(bar.clockAt(pointerX_));
}

void WindowFrontEnd::handleKey(const SDL_KeyboardEvent& key) {
  keyNamed(keyName(key.keysym), (key.keysym.mod & KMOD_SHIFT) != 0,
           (key.keysym.mod & KMOD_ALT) != 0, key.repeat != 0);
}

void WindowFrontEnd::keyNamed(const std::string& name, bool shift, bool alt, bool repeat) {
  player::KeyPress press;
  press.name = name;
  press.plain = press.name;
  press.shift = shift;
  press.alt = alt;
  press.repeat = repeat;
  const player::KeyOutcome out =
      player::dispatchKey(press, player_->status().paused, player::Edition::window);
  if (!out.action) return;
  heldKey_.pressed(press, *out.action);
  carryOut(*out.action, out.digit);
}

// Playing backwards lasts while its key is held: letting go of it or of Shift ends it.
void WindowFrontEnd::handleKeyUp(const SDL_KeyboardEvent& key) {
  const SDL_Keycode c = key.keysym.sym;
  const std::string name = c == SDLK_LSHIFT || c == SDLK_RSHIFT ? "Shift" : keyName(key.keysym);
  if (heldKey_.released(name)) player_->setBackwards(false);
}

void WindowFrontEnd::carryOut(player::Action action, int digit) {
  if (player::perform(*player_, action, digit)) return;
  switch (action) {
    case player::Action::toggleFullscreen:
      fullscreen();
      break;
    case player::Action::leaveFullscreenOrQuit:
      if (osd_.dismissHelp()) {
        player_->redraw();
      } else if (window_.fullscreen()) {
        fullscreen();
      } else {
        player_->quit();
      }
      break;
    case player::Action::leaveFullscreen:
      if (window_.fullscreen()) fullscreen();
      break;
    case player::Action::quit:
      player_->quit();
      break;
    case player::Action::screenshot:
      screenshot();
      break;
    case player::Action::toggleHelp:
      osd_.toggleHelp();
      player_->redraw();
      break;
    case player::Action::toggleFlashing:
      toggleFlashing();
      break;
    case player::Action::toggleStats:
      statsShown_ = !statsShown_;
      player_->redraw();
      break;
    default:
      break;
  }
}

void WindowFrontEnd::fullscreen() {
  window_.toggleFullscreen();
  window_.redrawAll();
  if (!cursorShown_) {
    window_.showCursor(true);
    cursorShown_ = true;
  }
  lastMotionNs_ = nowNs();
  player_->redraw();
}

void WindowFrontEnd::toggleFlashing() {
  switchFlashing(!flashing_.reduced());
}

void WindowFrontEnd::tellNoPlan(const std::runtime_error& e) {
  std::fprintf(stderr, "intro: %s\n", e.what());
  say("Reduced flashing could not be prepared");
}

void WindowFrontEnd::reducedOn() {
  // The stretches settled before the plan is made: the plan has these at least, so every record
  // before their end shows as the whole plan shows it.
  const present::FlashPlan::Settled settled = plans_.settled();
  // A plan made before from fewer stretches (reduced flashing on, then off) is made again.
  if (flashing_.plan() != nullptr &&
      flashing_.plan()->stretches().size() != settled.stretches.stretches.size())
    flashing_.renew();
  flashing_.set(true);
  player_->setReadableEnd(settled.end);
}

void WindowFrontEnd::startReduced() {
  reducedOn();
}

void WindowFrontEnd::followTheCount() {
  if (!planTold_ && plans_.whole()) {
    // The count is over: the whole plan taken now (so that R switches at once from now on, and
    // while reduced flashing is on it replaces the plan of the stretches settled before), or its
    // failure told, whichever mode is on staying on.
    planTold_ = true;
    try {
      flashing_.renew();
      flashing_.prepare();
      if (flashing_.reduced()) player_->setReadableEnd(plans_.settled().end);
      std::printf("intro: reduced flashing is ready\n");
      std::fflush(stdout);
    } catch (const std::runtime_error& e) {
      tellNoPlan(e);
    }
    return;
  }
  if (planTold_ || !flashing_.reduced()) return;
  const present::FlashPlan::Settled settled = plans_.settled();
  try {
    if (flashing_.plan() != nullptr &&
        settled.stretches.stretches.size() != flashing_.plan()->stretches().size()) {
      flashing_.renew();
      player_->redraw();
    }
    player_->setReadableEnd(settled.end);
  } catch (const std::runtime_error&) {
    // The plan's making fails only once the fill has ended without the count: the count is then
    // over, and the next tick tells it, once. The player stays at the records settled before (R:
    // the flashing as made).
  }
}

void WindowFrontEnd::switchFlashing(bool reduced) {
  try {
    if (reduced) {
      reducedOn();
    } else {
      flashing_.set(false);
      player_->setReadableEnd(show::kShowRecords);
    }
  } catch (const std::runtime_error& e) {
    tellNoPlan(e);
    return;
  }
  const std::string note(present::flashingNoticeSwitched(reduced));
  std::printf("intro: %s\n", note.c_str());
  std::fflush(stdout);
  say(note);  // and shows the picture again, in the mode now on
}

void WindowFrontEnd::screenshot() {
  const display::RetraceView* view = player_->currentView();
  if (view == nullptr) return;
  const std::uint32_t record = player_->status().record;
  const std::string name = player::screenshotName(record);
  try {
    host::exportModule().writeScreenshot(*view, name, false, 5);
    std::error_code ec;
    const auto where = std::filesystem::absolute(name, ec);
    std::printf("intro: saved the picture of retrace %u to %s\n", record,
                ec ? name.c_str() : where.string().c_str());
    std::fflush(stdout);
    say(player::screenshotSaved(name));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    say(e.what());
  }
}

}  // namespace desktop
