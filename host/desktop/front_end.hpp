// The window's front end to the player: an adapter between SDL and the front-end kit
// (host/player/). The window's keys and clicks are named and handed to the kit's key dispatch and
// click rule, the pictures go through the presentation pipeline into the window with the kit's
// on-screen display and the bar (host/player/bar_layout.hpp) drawn over them, the title follows the
// scene and the state, and the waits sleep on the steady clock. R switches reduced flashing in and
// out of the pipeline.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "assets/data_files.hpp"
#include "host/desktop/window.hpp"
#include "host/player/bar_layout.hpp"
#include "host/player/clicks.hpp"
#include "host/player/driver.hpp"
#include "host/player/keymap.hpp"
#include "host/player/keys.hpp"
#include "host/player/osd.hpp"
#include "host/player/picture_rules.hpp"
#include "host/player/player.hpp"
#include "host/present/flashing_switch.hpp"
#include "host/present/overlay.hpp"
#include "host/present/pipeline.hpp"
#include "host/records/store.hpp"

namespace desktop {

class WindowFrontEnd final : public player::FrontEnd {
 public:
  // The plan of reduced flashing as the count made beside the store's fill goes on
  // (present::StoreFlashPlanner): `make` gives the plan of the stretches settled so far (the whole
  // plan once it is made; it throws when the plan cannot be made), `settled` those stretches and
  // the end of the records settled, `whole` whether the count is over (the plan made, or its
  // making failed).
  struct FlashPlanSource {
    present::FlashingSwitch::PlanMaker make;
    std::function<present::FlashPlan::Settled()> settled;
    std::function<bool()> whole;
  };
  // `onScreenDisplay`: whether messages and help are drawn over the picture. With reduced flashing
  // on before the count is over, the player waits at the records not settled yet, as at records
  // not in the store yet. The bar's preview reads `store` with a cursor of its own.
  WindowFrontEnd(Window& window, const records::Store& store, const assets::DataFiles& files,
                 bool onScreenDisplay, FlashPlanSource plans);
  // Reduced flashing on from the first picture (--flashing reduced), once the player is attached;
  // what the plan's making throws goes to the caller.
  void startReduced();
  void attach(player::Player& p) { player_ = &p; }
  present::FlashingSwitch& flashing() { return flashing_; }
  // Says `message` on the display for `forNs` while playing (paused, it stays), then fades it.
  void say(const std::string& message, std::int64_t forNs);

  std::int64_t nowNs() override;
  int refreshHz() const override { return window_.refreshHz(); }
  void present(const display::RetraceView& view, const player::Status& status,
               bool changed) override;
  void notify(player::Event event, const player::Status& status) override;
  void sleepUntil(std::int64_t deadlineNs) override;
  void waitForInput(std::int64_t deadlineNs) override;
  void pollInput() override;

  std::uint64_t picturesShown() const { return shown_; }

 private:
  void handle(const SDL_Event& e);
  // Handles the events that have come in; whether there were any.
  bool takeEvents();
  void handleKey(const SDL_KeyboardEvent& key);
  void handleKeyUp(const SDL_KeyboardEvent& key);
  // A key of the key map's by its name (the wheel's notches have names there too).
  void keyNamed(const std::string& name, bool shift, bool alt, bool repeat);
  // The pointer at (x, y) in the window's coordinates, in the picture's pixels.
  void pointerAt(int x, int y);
  // A press of the left button: on the bar, a seek; elsewhere, the click rule.
  void pressAt(std::int64_t nowNs);
  void carryOut(player::Action action, int digit);
  void checkInterrupt();
  void fullscreen();
  void screenshot();
  void toggleFlashing();
  // Switches reduced flashing on or off now, and says which mode is on (or why it cannot be on).
  void switchFlashing(bool reduced);
  // Reduced flashing on, from the plan settled so far, the player let on to the records settled;
  // throws what the plan's making throws.
  void reducedOn();
  // While the count goes on with reduced flashing on: the plan made again when more stretches are
  // settled, the player let on to the records settled; once the count is over, the whole plan.
  void followTheCount();
  // Says that the plan of reduced flashing could not be made, and why (on stderr).
  void tellNoPlan(const std::runtime_error& e);
  void say(const std::string& message);
  // The overlay as it is now; false when nothing is to be drawn.
  bool overlayNow();
  // The bar as it is now (not shown: an empty drawing), with the preview under the pointer.
  void barNow(const player::Status& status, std::int64_t nowNs);
  // The layout for the picture's size now.
  const player::BarLayout& layout();
  void followState(const player::Status& status);
  void tick();

  Window& window_;
  player::Player* player_ = nullptr;
  present::Pipeline pipeline_;
  present::FlashingSwitch flashing_;
  FlashPlanSource plans_;
  bool planTold_ = false;  // the count's being over (the plan made, or its failure) was taken in
  player::RedrawRule redrawRule_;
  present::FontBytes fontBytes_{};
  const present::FontBytes* font_ = nullptr;
  bool drawOsd_ = true;  // the on-screen display is drawn at all
  player::OnScreenDisplay osd_;
  present::Overlay overlay_;
  bool overlayOnScreen_ = false;
  player::ClickRule clicks_;
  player::HeldKey heldKey_;
  std::string title_;
  std::int64_t lastMotionNs_ = 0;
  // The bar: its layout for the picture's size, the pointer in the picture's pixels, a drag of
  // the knob, the preview's record and thumbnail, and what the bar on screen shows.
  std::optional<player::BarLayout> layout_;
  present::Rect layoutArea_;
  int pointerX_ = -1;
  int pointerY_ = -1;
  bool pointerIn_ = false;
  bool dragging_ = false;
  records::Cursor previewCursor_;
  std::int64_t previewRecord_ = -1;
  bool previewReduced_ = false;
  std::vector<std::uint32_t> thumb_;
  std::tuple<bool, int, std::string, int, int, std::int64_t> barOnScreen_{};
  std::tuple<bool, int, std::string, int, int, std::int64_t> barKey_{};
  bool cursorShown_ = true;
  std::uint64_t shown_ = 0;
  bool statsShown_ = false;  // the statistics overlay (I)
};

}  // namespace desktop
