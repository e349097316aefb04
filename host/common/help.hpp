// What intro --help prints and the manual page shows, from one set of declarations: the options
// in their groups (host/common/options.cpp declares them for the parser), the examples, the
// window's keys (the one key map, host/player/keymap.hpp), and where the manual page is.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace host {

// One example: a command line and what it does.
struct Example {
  std::string_view command;  // "intro --record show.mp4"
  std::string_view what;     // "a video for players and browsers"
};

// The examples --help and the manual page show, in that order.
std::span<const Example> examples();

// How to open the manual page of an installed program.
inline constexpr std::string_view kManualPageCommand = "man 6x intro";

// The whole of --help, every line within 80 columns.
std::string helpText();

// `text`, which starts at `column`, broken at spaces so that no line goes past `width` columns;
// the lines after the first start at `column` too (a word longer than that stays whole).
std::string wrapped(std::string_view text, std::size_t column, std::size_t width);

}  // namespace host
