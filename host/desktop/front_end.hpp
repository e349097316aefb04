// The window's front end to the player: the window's events become the player's commands, the
// pictures go through the presentation pipeline into the window, and the waits sleep on the
// steady clock.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/desktop/window.hpp"
#include "host/player/player.hpp"
#include "host/present/flashing_switch.hpp"
#include "host/present/pipeline.hpp"

namespace desktop {

class WindowFrontEnd final : public player::FrontEnd {
 public:
  // `makePlan` gives the plan of reduced flashing the first time it is switched on.
  WindowFrontEnd(Window& window, present::FlashingSwitch::PlanMaker makePlan)
      : window_(window), flashing_(pipeline_, std::move(makePlan)) {}
  void attach(player::Player& p) { player_ = &p; }
  present::FlashingSwitch& flashing() { return flashing_; }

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
  void handleKey(const SDL_KeyboardEvent& key);
  void checkInterrupt();
  void fullscreen();
  void screenshot();
  void toggleFlashing();

  Window& window_;
  player::Player* player_ = nullptr;
  present::Pipeline pipeline_;
  present::FlashingSwitch flashing_;
  std::uint64_t shown_ = 0;
};

}  // namespace desktop
