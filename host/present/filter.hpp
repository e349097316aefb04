// Picture filters: a stage of the presentation pipeline that may change what a record shows on
// screen (a reduced-flashing mode is one). The show's own pictures never change: a filter works
// on the host's copy after the colour table, and what it changes reaches the window, the page and
// the videos, never ScreenMemory or a capture.
//
// A filter is told each record's number before it sees the picture, in the order a host shows
// them. Those numbers are not always consecutive: a seek or a step back jumps, a display slower
// than 70 Hz leaves some records out, and a paused host shows the same record again after a
// redraw. A filter that keeps a history therefore checks the number; the show is deterministic,
// so a filter that wants to know what comes can run the show ahead on the virtual clock itself.
#pragma once

#include <cstdint>

#include "host/present/picture.hpp"

namespace present {

class PictureFilter {
 public:
  virtual ~PictureFilter() = default;

  // Changes the picture of `record` (0xAARRGGBB, 320x200, row by row) in place, or leaves it.
  virtual void apply(std::uint32_t record, RgbPicture& picture) = 0;
};

}  // namespace present
