// The scaled copy of the work buffer's 320x200 picture onto the screen, anchored at the top-left
// corner: a forward mapping in which every source pixel is written, in source order, to the
// destination its coordinates scale to, so the last source pixel to land on a destination stays.
#pragma once

#include "display/vga.hpp"
#include "state/show_state.hpp"

namespace display {

// Source pixel (k, r) goes to column c(k) and row d(r), where c(0) = d(0) = 0 and c(k), d(r) are
// nearest() of accumulators that start at blitStartX, blitStartY and add stepX, stepY once per
// column and row with a 64-bit significand. Destination offsets wrap modulo 65536. Leaves the
// last computed positions in blitDestX and blitDestY.
void scaledBlit(state::ShowState& state, const Area64k& work, Area64k& screen);

}  // namespace display
