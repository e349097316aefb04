// The program's command line: what to do (play, capture, record, screenshot, contact sheet, the
// flash check, the chapter list) and how (window, picture shape, scaling, flashing, where the data
// files are).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/common/clip.hpp"
#include "host/common/version.hpp"
#include "host/present/scaling.hpp"

namespace host {

enum class Mode { play, capture, record, screenshot, contactSheet, checkFlashes, chapters };
// The picture's shape and scaling, as the presentation pipeline takes them.
using Aspect = present::Aspect;
using Filter = present::Filter;
// The title card's flashing as made, or reduced (host/present/reduced_flashing.hpp).
enum class Flashing { full, reduced };
// A use the video's settings are chosen for (--for): a video site, --fps 60 at --scale 9.
enum class Purpose { videoSite };

struct Options {
  Mode mode = Mode::play;
  std::string output;                   // capture, record, screenshot, contact sheet target
  std::uint32_t screenshotRetrace = 0;  // the record up at the moment --screenshot names
  bool raw = false;                     // screenshot, animated PNG or GIF at 320x200, not scaled
  std::optional<int> scale;             // window size or video size factor
  bool fullscreen = false;
  Aspect aspect = Aspect::fourThree;
  Filter filter = Filter::sharp;
  Flashing flashing = Flashing::full;  // window, videos, flash check
  std::optional<std::filesystem::path> dataDir;
  Clip clip;                           // record: the part of the show
  std::optional<int> framesPerSecond;  // record: 70, 60 or 50
  std::optional<int> threads;          // record: at most this many threads encode
  std::optional<Purpose> purpose;      // record: the use --fps and --scale were chosen for
  // Set by the program itself when it chose `output`: a file that has the name at the end is
  // kept, and the output takes the next free name (NAME-2.EXT, ...).
  bool keepExisting = false;
};

// Parses argv. On --help or --version prints to stdout and sets exitCode 0; on an error prints
// one line to stderr and sets exitCode 2; returns std::nullopt in both cases. --version reports
// the libraries in `libraries` (asked only then).
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode,
                                    std::span<const LibraryVersionQuery> libraries = {});

// One option as --help and the manual page describe it.
struct OptionHelp {
  std::string names;        // "--scale", "-h,--help"
  std::string value;        // "N", "4:3|square|stretch"; empty for a flag
  std::string description;  // one sentence
};

// The options in the groups --help and the manual page list them in.
struct OptionGroupHelp {
  std::string title;  // "How it looks"
  std::vector<OptionHelp> options;
};

// Every option the parser takes, in its group, in the order --help lists them, with the texts
// --help shows.
std::vector<OptionGroupHelp> optionGroups();

// The same options in one list.
std::vector<OptionHelp> optionHelp();

// The words of the command line as declared, for the option fuzzer's dictionary: every option's
// names ("-h", "--help", ...), then every word of each choice of values ("4:3", "square", ...).
std::vector<std::string> optionWords();

// One line of the window's key list.
struct KeyHelp {
  std::string keys;    // "F, F11, Alt+Enter, double-click"
  std::string action;  // "fullscreen on / off"
};

// The keys the window answers to, in the order --help and the manual page list them.
std::span<const KeyHelp> windowKeys();

// The key list as the end of --help shows it (host/common/help.cpp).
std::string keyList();

}  // namespace host
