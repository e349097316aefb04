/*
 * Builds the text of --help as one string and returns it, leaving the printing to the caller. The
 * usage line and summary come first, then the option groups, the examples, the window's keys and
 * the manual command. Options and keys are read from the tables that other code declares, so only
 * the examples and the fixed sentences are edited here. Descriptions go through one word wrapper,
 * which must be told the column where its text will start.
 */
#include "host/common/help.hpp"

#include <algorithm>
#include <array>

#include "host/common/clip.hpp"
#include "host/common/names.hpp"
#include "host/common/options.hpp"
#include "show/timeline.hpp"

namespace host {
namespace {

constexpr std::size_t kColumns = 79;            // one column spare: some terminals wrap at the 80th
constexpr std::size_t kDescriptionColumn = 24;  // where an option's description starts

// The size is written out: a tenth example needs it raised, and a size above the number of entries
// would print blank examples.
constexpr std::array<Example, 9> kExamples = {{
    {"intro --fullscreen --flashing reduced",
     "Play on the whole display, without the title card's full-screen flashing."},
    {"intro --scale 2 --aspect square --filter nearest",
     "Play in a 640x480 window with square pixels."},
    {"intro --record show.mp4", "Make a video for players and browsers."},
    {"intro --record show.mp4 --fps 60 --scale 9",
     "Make a 2880x2160 video at 60 frames a second, for a video site."},
    {"intro --record grid.gif --scene dot-grid", "Make a GIF of the turning grid of dots."},
    {"intro --record part.mp4 --from 35.7 --to 40.7", "Record five seconds of the show."},
    {"intro --screenshot 0:30 fire.png",
     "Save the picture up at 30 s, in the palette-cycling scene."},
    {"intro --check-flashes --flashing reduced",
     "Count the flashes of the show as reduced flashing shows it."},
    {"intro --capture - | sha256sum", "The same hash on every run and every machine."},
}};

}  // namespace

// The span points into a table with static storage, so it stays valid for the whole run.
std::span<const Example> examples() {
  return kExamples;
}

// The caller has already written the first line up to the column, so only later lines get the
// indent. Widths are counted in bytes, so a non-ASCII character counts as more than one column.
std::string wrapped(std::string_view text, std::size_t column, std::size_t width) {
  std::string out;
  std::size_t at = column;
  std::size_t next = 0;
  while (next < text.size()) {
    const std::size_t space = std::min(text.find(' ', next), text.size());
    const std::string_view word = text.substr(next, space - next);
    // After the last word this passes the end of the text, which ends the loop.
    next = space + 1;
    // Runs of spaces give empty words, so they shrink to one space.
    if (word.empty()) continue;
    // The 1 is the joining space: at width 5 and column 0, "aa bb cc" keeps "aa bb" (2 + 1 + 2 =
    // 5) and moves "cc" down.
    if (at > column && at + 1 + word.size() > width) {
      out += "\n" + std::string(column, ' ');
      at = column;
    } else if (at > column) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
  }
  return out;
}

std::string keyList() {
  std::size_t width = 0;
  for (const auto& k : windowKeys()) width = std::max(width, std::string_view(k.keys).size());
  std::string text = "Keys in the window (the web page has the same, with S for a screenshot):\n";
  for (const auto& k : windowKeys()) {
    const std::string_view keys = k.keys;
    // Two spaces before the keys and at least two after them put each action at width + 4, the
    // column given to the wrapper.
    text += "  " + std::string(keys) + std::string(width - keys.size() + 2, ' ') +
            wrapped(k.action, width + 4, kColumns) + "\n";
  }
  return text;
}

std::string helpText() {
  // The scenes counted and the show's length read from the timeline.
  const std::string about =
      "A self-running demo intro: " + countInWords(show::kSceneCount) + " scenes at 320x200 in " +
      "256 colours, " + std::to_string(show::kRetracesPerSecond) + " retraces a second, " +
      std::to_string(kShowLengthNs / 1'000'000'000ULL) +
      " s with its closing delay, and no sound. With no option it plays in a window; the options "
      "below write it to files instead, or change how it looks.";
  std::string out = "Usage: intro [OPTION]...\n" + wrapped(about, 0, kColumns) + "\n";
  for (const OptionGroupHelp& group : optionGroups()) {
    out += "\n" + group.title + ":\n";
    for (const OptionHelp& o : group.options) {
      std::string names = o.names;
      if (const auto comma = names.find(','); comma != std::string::npos)
        names.replace(comma, 1, ", ");
      std::string head = "  " + names + (o.value.empty() ? "" : " " + o.value);
      // At least two spaces must separate the names from the description: a head of 22 characters
      // still fits before column 24, one of 23 puts the description on the next line.
      if (head.size() + 2 > kDescriptionColumn)
        head += "\n" + std::string(kDescriptionColumn, ' ');
      else
        head += std::string(kDescriptionColumn - head.size(), ' ');
      out += head + wrapped(o.description, kDescriptionColumn, kColumns) + "\n";
    }
  }
  out += "\nExamples:\n";
  for (const Example& e : examples())
    out += "  " + std::string(e.command) + "\n      " + wrapped(e.what, 6, kColumns) + "\n";
  out += "\n" + keyList();
  out += "\nThe manual: " + std::string(kManualPageCommand) + "\n";
  return out;
}

}  // namespace host
