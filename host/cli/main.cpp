// The program's entry point: reads the options and hands over to the host that does the work. The
// capture is part of the program; the window and the export are modules loaded when their mode is
// asked for (host/common/modules.hpp), so that the capture and --help start without the window
// and video libraries (--version loads them, to report the versions they run with).
#include <cstdio>
#include <exception>

#include "host/capture/capture.hpp"
#include "host/check/flash_check.hpp"
#include "host/common/modules.hpp"
#include "host/common/options.hpp"
#include "host/common/output_file.hpp"
#include "host/common/startup.hpp"

namespace {

// A library of a module, as intro --version reports it: asking loads the module (only --version
// pays for that); a build or an install without the module says so in the version's place.
template <typename Module, const Module& (*load)(), host::LibraryVersion (*Module::*query)()>
host::LibraryVersion fromModule(const char* name) {
  try {
    return (load().*query)();
  } catch (const host::UserError&) {
    return {name, "(module not installed)", ""};
  }
}

host::LibraryVersion sdl() {
  return fromModule<host::WindowModule, host::windowModule, &host::WindowModule::sdlVersion>("SDL");
}
host::LibraryVersion libavcodec() {
  return fromModule<host::ExportModule, host::exportModule, &host::ExportModule::libavcodecVersion>(
      "libavcodec");
}
host::LibraryVersion libavformat() {
  return fromModule<host::ExportModule, host::exportModule,
                    &host::ExportModule::libavformatVersion>("libavformat");
}
host::LibraryVersion libavutil() {
  return fromModule<host::ExportModule, host::exportModule, &host::ExportModule::libavutilVersion>(
      "libavutil");
}
host::LibraryVersion libpng() {
  return fromModule<host::ExportModule, host::exportModule, &host::ExportModule::libpngVersion>(
      "libpng");
}

// The libraries intro --version reports, asked only when it is given.
constexpr host::LibraryVersionQuery kLibraries[] = {sdl, libavcodec, libavformat, libavutil,
                                                    libpng};

}  // namespace

int main(int argc, char** argv) {
  host::prepareProcess();
  int exitCode = 0;
  const auto options = host::parseOptions(argc, argv, exitCode, kLibraries);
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
      case host::Mode::chapters:
        return host::exportModule().chapters(*options);
      case host::Mode::checkFlashes:
        return check::checkFlashes(*options);
      case host::Mode::play:
        return host::windowModule().play(*options);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro: %s\n", e.what());
    return 1;
  }
  return 0;
}
