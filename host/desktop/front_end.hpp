// The window's front end to the player: the window's events become the player's commands, the
// pictures go through the presentation pipeline into the window, and the waits sleep on the
// steady clock.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/desktop/window.hpp"
#include "host/player/player.hpp"
#include "host/present/pipeline.hpp"

namespace desktop {

class WindowFrontEnd final : public player::FrontEnd {
 public:
  explicit WindowFrontEnd(Window& window) : window_(window) {}
  void attach(player::Player& p) { player_ = &p; }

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

  Window& window_;
  player::Player* player_ = nullptr;
  present::Pipeline pipeline_;
  std::uint64_t shown_ = 0;
};

}  // namespace desktop
