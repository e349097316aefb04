// The program's entry point: reads the options and hands over to the host that does the work. The
// capture is part of the program; the window and the export are modules loaded when their mode is
// asked for (host/common/modules.hpp), so that the capture and --help start without the window
// and video libraries (--version loads them, to report the versions they run with).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/capture/capture.hpp"
#include "host/check/flash_check.hpp"
#include "host/common/modules.hpp"
#include "host/common/options.hpp"
#include "host/common/output_file.hpp"
#include "host/common/startup.hpp"

namespace {

// What is wrong with the modules that --version found broken, each said once after the report.
std::vector<std::string>& brokenModules() {
  static std::vector<std::string> messages;
  return messages;
}

// A library of a module, as intro --version reports it: asking loads the module (only --version
// pays for that); a build or an install without the module says so in the version's place. A
// module that is there but cannot be used is said in the version's place too, and in one line
// after the report, and the exit code is 1: --version is what a user runs to find out.
template <typename Module, const Module& (*load)(), host::LibraryVersion (*Module::*query)()>
host::LibraryVersion fromModule(const char* name) {
  try {
    return (load().*query)();
  } catch (const host::BrokenModule& e) {
    auto& broken = brokenModules();
    if (std::find(broken.begin(), broken.end(), e.what()) == broken.end())
      broken.emplace_back(e.what());
    return {name, "(module cannot be used)", ""};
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
  if (!options) {
    for (const std::string& message : brokenModules())
      std::fprintf(stderr, "intro: %s\n", message.c_str());
    return brokenModules().empty() ? exitCode : 1;
  }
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
