#include "host/export/export.hpp"

#include <cstdio>

namespace exporter {
// Not built yet: the export host replaces this file.
static int missing() {
  std::fprintf(stderr, "intro: this build has no export host yet\n");
  return 1;
}
int record(const host::Options&) { return missing(); }
int screenshot(const host::Options&) { return missing(); }
int contactSheet(const host::Options&) { return missing(); }
}  // namespace exporter
