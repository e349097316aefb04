#include "host/common/modules.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/common/file_service.hpp"
#include "host/common/output_file.hpp"

namespace host {
namespace {

// The places a module file is looked for, in order.
std::vector<std::filesystem::path> modulePlaces(const std::string& file) {
  std::vector<std::filesystem::path> places;
  if (const auto dir = executableDirectory()) {
    places.push_back((*dir / INTRO_MODULE_DIR / file).lexically_normal());
    places.push_back(*dir / file);
  }
  return places;
}

// Loads `file` from the first place that has it and returns its entry table `symbol`.
const void* load(const char* what, const std::string& file, const char* symbol) {
  const auto places = modulePlaces(file);
  for (const auto& place : places) {
    std::error_code ec;
    if (!std::filesystem::exists(place, ec)) continue;
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
      throw UserError(std::string("cannot load the ") + what + " module " + place.string() + ": " +
                      ::dlerror());
    // The module stays loaded until the program ends.
    if (const void* entry = ::dlsym(module, symbol)) return entry;
    throw UserError(std::string("the ") + what + " module " + place.string() + " has no " + symbol +
                    " (it belongs to another build of the program)");
  }
  std::string tried;
  for (const auto& place : places) tried += (tried.empty() ? "" : ", ") + place.string();
  throw UserError(std::string("this build has no ") + what + " module: " + file +
                  " is not installed (looked for " + (tried.empty() ? file : tried) + ")");
}

}  // namespace

const WindowModule& windowModule() {
  static const auto* entry =
      static_cast<const WindowModule*>(load("window", "intro-window.so", "intro_window_module"));
  return *entry;
}

const ExportModule& exportModule() {
  static const auto* entry =
      static_cast<const ExportModule*>(load("export", "intro-export.so", "intro_export_module"));
  return *entry;
}

}  // namespace host
