// Writing one picture of the show as a PNG file: the shared screenshot writer of the export
// host and of the window's screenshot key.
#pragma once

#include <string>

#include "display/vga.hpp"

namespace exporter {

// raw: the 320x200 indexed picture (PLTE from the DAC expanded as the window does, pHYs with the
// 5:6 pixel aspect); otherwise an aspect-correct RGB picture of scale * 320 x scale * 240 with
// crisp pixels (scale 5 gives 1600x1200). Writes through a temporary file beside the target.
// Throws host::UserError with a message that says what and where.
void writeScreenshot(const display::RetraceView& view, const std::string& path, bool raw,
                     int scale = 5);

}  // namespace exporter
