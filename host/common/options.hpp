// The program's command line: what to do (play, capture, record, screenshot, contact sheet, the
// flash check) and how (window, picture shape, scaling, flashing, where the data files are).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

enum class Mode { play, capture, record, screenshot, contactSheet, checkFlashes };
enum class Aspect { fourThree, square, stretch };
enum class Filter { sharp, nearest, linear };
// The title card's flashing as made, or reduced (host/present/reduced_flashing.hpp).
enum class Flashing { full, reduced };

struct Options {
  Mode mode = Mode::play;
  std::string output;  // capture, record, screenshot, contact sheet target
  std::uint32_t screenshotRetrace = 0;
  bool raw = false;          // screenshot as the 320x200 indexed picture
  std::optional<int> scale;  // window size or video size factor
  bool fullscreen = false;
  Aspect aspect = Aspect::fourThree;
  Filter filter = Filter::sharp;
  Flashing flashing = Flashing::full;  // window, videos, flash check
  std::optional<std::filesystem::path> dataDir;
};

// Parses argv. On --help or --version prints to stdout and sets exitCode 0; on an error prints
// one line to stderr and sets exitCode 2; returns std::nullopt in both cases.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

}  // namespace host
