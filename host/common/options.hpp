// The program's command line: what to do (play, capture, record, screenshot, contact sheet) and
// how (window, picture shape, scaling, where the data files are).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/common/clip.hpp"

namespace host {

enum class Mode { play, capture, record, screenshot, contactSheet };
enum class Aspect { fourThree, square, stretch };
enum class Filter { sharp, nearest, linear };

struct Options {
  Mode mode = Mode::play;
  std::string output;  // capture, record, screenshot, contact sheet target
  std::uint32_t screenshotRetrace = 0;
  bool raw = false;          // screenshot, animated PNG or GIF at 320x200, not scaled
  std::optional<int> scale;  // window size or video size factor
  bool fullscreen = false;
  Aspect aspect = Aspect::fourThree;
  Filter filter = Filter::sharp;
  std::optional<std::filesystem::path> dataDir;
  Clip clip;                           // record: the part of the show
  std::optional<int> framesPerSecond;  // record: 70, 60 or 50
  std::optional<int> threads;          // record: at most this many threads encode
};

// Parses argv. On --help or --version prints to stdout and sets exitCode 0; on an error prints
// one line to stderr and sets exitCode 2; returns std::nullopt in both cases.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

}  // namespace host
