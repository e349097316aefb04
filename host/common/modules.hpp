// The window and export hosts are modules that the program loads on first use (dlopen), so that
// the modes that need neither (--capture, --help) start without the hundred and more libraries
// of SDL and FFmpeg (--version loads both, to report their libraries' running versions). A module
// holds only its host's code: the core and host/common are the program's own, exported from the
// executable, so every module sees the one copy of them (the same interrupt flag, the same
// data-file reading).
//
// A module is looked for in the install's module folder, relative to the executable
// (bin/../lib/intro/modules/, as the install puts it), then beside the executable (the build
// tree). Each one defines one entry table, `intro_window_module` or `intro_export_module`.
#pragma once

#include <string>

#include "display/vga.hpp"
#include "host/common/options.hpp"
#include "host/common/output_file.hpp"
#include "host/common/version.hpp"

namespace host {

struct WindowModule {
  int (*play)(const Options& options);  // `intro` with no mode option
  LibraryVersion (*sdlVersion)();       // for intro --version
};

struct ExportModule {
  int (*record)(const Options& options);        // intro --record FILE
  int (*screenshot)(const Options& options);    // intro --screenshot TIME FILE.png
  int (*contactSheet)(const Options& options);  // intro --contact-sheet FILE.png
  int (*chapters)(const Options& options);      // intro --chapters
  // One picture as a PNG file (the window's screenshot key); throws host::UserError.
  void (*writeScreenshot)(const display::RetraceView& view, const std::string& path, bool raw,
                          int scale);
  // For intro --version.
  LibraryVersion (*libavcodecVersion)();
  LibraryVersion (*libavformatVersion)();
  LibraryVersion (*libavutilVersion)();
  LibraryVersion (*libpngVersion)();
};

// A module that is there but cannot be used: not an ELF file, cut short, of another build of the
// program, or refused by the loader. (A module that is not there at all is a plain UserError.)
class BrokenModule : public UserError {
 public:
  using UserError::UserError;
};

// This program's build identifier (host/common/module_build.hpp): a module must carry the same.
std::string moduleBuildIdentifier();

// The module's entry table, loaded the first time it is asked for. Throws host::UserError that
// names the module and the places looked in when it is missing, or BrokenModule that says what is
// wrong with the file that is there. The file is checked before it is loaded (an ELF shared object
// of this program's kind, whole, of this build), so that none of a broken module's code runs.
const WindowModule& windowModule();
const ExportModule& exportModule();

}  // namespace host

extern "C" {
extern const host::WindowModule intro_window_module;
extern const host::ExportModule intro_export_module;
}
