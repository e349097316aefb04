// The headless host: the show on the virtual clock, where time moves only inside the retrace
// waits, so the whole show runs as fast as the machine allows and gives the same pictures every
// time.
//
// The picture stream: no header; one record of 64768 bytes a retrace the show waits for (video
// memory bytes 0..63999, then the DAC as 256 x (R, G, B), each 0..63), taken at the moment the
// wait sees the retrace begin; then one last record of the final picture, before the closing
// delay. A full show is 4229 records.
#pragma once

#include <cstdint>
#include <functional>

#include "assets/data_files.hpp"
#include "display/vga.hpp"
#include "host/common/options.hpp"

namespace capture {

inline constexpr std::size_t kRecordBytes = display::kPictureBytes + display::kDacBytes;
inline constexpr std::uint32_t kShowRetraces = 4228;
inline constexpr std::uint32_t kShowRecords = kShowRetraces + 1;

// Thrown by a sink to end the run early; the show unwinds and runVirtualShow returns.
struct StopShow {};

// Receives every record: the retrace records in order, then the final one (final = true).
using RecordSink = std::function<void(const display::RetraceView& view, bool final)>;

// Runs the whole show once on the virtual clock. The closing delay's count is skipped when
// `countClosingDelay` is false (the pictures do not depend on it).
void runVirtualShow(assets::FileService& files, const RecordSink& sink,
                    bool countClosingDelay = true);

// `intro --capture FILE`: writes the picture stream; returns the exit code.
int runCapture(const host::Options& options);

}  // namespace capture
