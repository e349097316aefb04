// The headless host: the show on the virtual clock (show/run.hpp), where time moves only inside
// the retrace waits, so the whole show runs as fast as the machine allows and gives the same
// pictures every time.
//
// The picture stream: no header; one record of 64768 bytes a retrace the show waits for (video
// memory bytes 0..63999, then the DAC as 256 x (R, G, B), each 0..63), taken at the moment the
// wait sees the retrace begin; then one last record of the final picture, before the closing
// delay. A full show is show::kShowRecords (4229) records.
#pragma once

#include <cstddef>

#include "display/vga.hpp"
#include "host/common/options.hpp"

namespace capture {

inline constexpr std::size_t kRecordBytes = display::kPictureBytes + display::kDacBytes;

// `intro --capture FILE`: writes the picture stream; returns the exit code.
int runCapture(const host::Options& options);

}  // namespace capture
