// The presentation pipeline: what every host does between a record of the show and the pixels it
// shows or writes.
//
//   1. the colour table to RGB (colours.hpp: (v << 2) | (v >> 4) for each 6-bit component);
//   2. the picture filters, in the order they were added (filter.hpp); with none, the picture
//      stays in its indexed form and this stage costs nothing, and a picture the filters left as
//      it was goes on in its indexed form too;
//   3. scaling, where the host wants it (scaler.hpp: the window; the page lets the browser
//      enlarge its 320x200 canvas with crisp pixels).
//
// The pipeline keeps one picture: the result of prepare() stays valid until the next call.
#pragma once

#include <cstdint>
#include <vector>

#include "display/vga.hpp"
#include "host/present/filter.hpp"
#include "host/present/picture.hpp"

namespace present {

class Pipeline {
 public:
  // Adds a filter after those already there. The pipeline does not own it; it must outlive its
  // place in the pipeline.
  void addFilter(PictureFilter& filter);
  void removeFilter(PictureFilter& filter);
  bool filtering() const { return !filters_.empty(); }

  // The picture of `view`, the record numbered `record`, through the colour table and the
  // filters.
  const Picture& prepare(const display::RetraceView& view, std::uint32_t record);

 private:
  std::vector<PictureFilter*> filters_;
  Palette palette_{};
  RgbPicture rgb_{};
  Picture picture_;
};

}  // namespace present
