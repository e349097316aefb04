// The keys of the window, as the help and the manual page list them. The window's key handling
// (host/desktop/desktop.cpp) and this list change together.
#include "host/common/options.hpp"

namespace host {

std::span<const KeyHelp> windowKeys() {
  static constexpr KeyHelp kKeys[] = {
      {"Esc", "end the program at once (as closing the window, Ctrl+C or SIGTERM do), exit code 0"},
      {"Space", "pause / resume"},
      {"Right arrow", "while paused: one retrace further; while playing: 10 s forward"},
      {"Left arrow, Page Up", "10 s back"},
      {"Page Down", "10 s forward"},
      {"Home", "from the start"},
      {"Alt+Enter, F11", "fullscreen on / off"},
      {"F12", "save the picture on screen as intro-retrace-NNNNN.png in the current directory"},
  };
  return kKeys;
}

}  // namespace host
