// The keys of the window, as --help and the manual page list them: the window's rows of the one
// key map (host/player/keymap.hpp) that the window and the page handle their keys by.
#include "host/common/options.hpp"
#include "host/player/keymap.hpp"

namespace host {

std::span<const KeyHelp> windowKeys() {
  static const std::vector<KeyHelp> keys = [] {
    std::vector<KeyHelp> rows;
    for (const player::KeyRow& row : player::keyRows(player::Edition::window))
      rows.push_back({row.keys, row.what});
    return rows;
  }();
  return keys;
}

}  // namespace host
