// The program's entry point: reads the options and hands over to the host that does the work.
#include <cstdio>
#include <exception>

#include "host/capture/capture.hpp"
#include "host/common/options.hpp"
#include "host/common/startup.hpp"
#if INTRO_WITH_WINDOW_AND_EXPORT
#include "host/desktop/desktop.hpp"
#include "host/export/export.hpp"
#else
// A build without the window and export hosts (INTRO_HOSTS=OFF, as for a cross build): the
// capture works, the other modes say what is missing.
namespace {
int notInThisBuild(const char* what) {
  std::fprintf(stderr, "intro: this build has no %s (configure with -DINTRO_HOSTS=ON)\n", what);
  return 1;
}
}  // namespace
namespace desktop {
int play(const host::Options&) {
  return notInThisBuild("window host");
}
}  // namespace desktop
namespace exporter {
int record(const host::Options&) {
  return notInThisBuild("video export");
}
int screenshot(const host::Options&) {
  return notInThisBuild("screenshot export");
}
int contactSheet(const host::Options&) {
  return notInThisBuild("contact sheet export");
}
}  // namespace exporter
#endif

int main(int argc, char** argv) {
  host::prepareProcess();
  int exitCode = 0;
  const auto options = host::parseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  try {
    switch (options->mode) {
      case host::Mode::capture:
        return capture::runCapture(*options);
      case host::Mode::record:
        return exporter::record(*options);
      case host::Mode::screenshot:
        return exporter::screenshot(*options);
      case host::Mode::contactSheet:
        return exporter::contactSheet(*options);
      case host::Mode::play:
        return desktop::play(*options);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    return 1;
  }
  return 0;
}
