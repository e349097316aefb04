// The show from start to end: the mode switch, the data files, the seven scenes with their pauses
// and screen clears, the closing delay.
#pragma once

#include <cstdint>

#include "assets/data_files.hpp"

namespace show {

struct Context;

// The count of the closing delay's empty loop.
inline constexpr std::uint32_t kClosingDelayCount = 0x015FFFFF;

// Waits for n retraces with nothing else done.
void pausePicture(Context& c, int n);

// Counts from kClosingDelayCount down to 0 in a loop the compiler cannot remove.
void closingDelay();

// Runs the whole show once. The host attached to c.vga sees every retrace and the start of the
// closing delay. The process's exit code, 0, is the caller's to return.
void ShowSequence(Context& c, assets::FileService& files);

}  // namespace show
