// The colour table to RGB, under the names the native hosts have used; the rule itself lives in
// the presentation pipeline (host/present/colours.hpp).
#pragma once

#include "host/present/colours.hpp"

namespace host {

using present::expand6;
using present::kExpand6;

// The 256 DAC entries as 0xAARRGGBB with alpha 255.
inline std::array<std::uint32_t, 256> dacToArgb(std::span<const std::uint8_t, 768> dac) {
  return present::paletteOf(dac);
}

}  // namespace host
