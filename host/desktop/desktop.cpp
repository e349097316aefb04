#include "host/desktop/desktop.hpp"

#include <cstdio>

namespace desktop {
// Not built yet: the window host replaces this file.
int play(const host::Options&) {
  std::fprintf(stderr, "intro: this build has no window host yet\n");
  return 1;
}
}  // namespace desktop
