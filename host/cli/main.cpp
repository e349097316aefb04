// The program's entry point: reads the options and hands over to the host that does the work. The
// capture is part of the program; the window and the export are modules loaded when their mode is
// asked for (host/common/modules.hpp), so that the capture, --help and --version start without
// the window and video libraries.
#include <cstdio>
#include <exception>

#include "host/capture/capture.hpp"
#include "host/common/modules.hpp"
#include "host/common/options.hpp"

int main(int argc, char** argv) {
  int exitCode = 0;
  const auto options = host::parseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  try {
    switch (options->mode) {
      case host::Mode::capture:
        return capture::runCapture(*options);
      case host::Mode::record:
        return host::exportModule().record(*options);
      case host::Mode::screenshot:
        return host::exportModule().screenshot(*options);
      case host::Mode::contactSheet:
        return host::exportModule().contactSheet(*options);
      case host::Mode::play:
        return host::windowModule().play(*options);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    return 1;
  }
  return 0;
}
