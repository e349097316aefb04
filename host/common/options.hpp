// The program's command line: what to do (play, capture, record, screenshot, contact sheet) and
// how (window, picture shape, scaling, where the data files are).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

enum class Mode { play, capture, record, screenshot, contactSheet };
enum class Aspect { fourThree, square, stretch };
enum class Filter { sharp, nearest, linear };

struct Options {
  Mode mode = Mode::play;
  std::string output;  // capture, record, screenshot, contact sheet target
  std::uint32_t screenshotRetrace = 0;
  bool raw = false;          // screenshot as the 320x200 indexed picture
  std::optional<int> scale;  // window size or video size factor
  bool fullscreen = false;
  Aspect aspect = Aspect::fourThree;
  Filter filter = Filter::sharp;
  std::optional<std::filesystem::path> dataDir;
  // Set by the program itself when it chose `output`: a file that has the name at the end is
  // kept, and the output takes the next free name (NAME-2.EXT, ...).
  bool keepExisting = false;
};

// Parses argv. On --help or --version prints to stdout and sets exitCode 0; on an error prints
// one line to stderr and sets exitCode 2; returns std::nullopt in both cases.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

}  // namespace host
