// The show from start to end: the mode switch, the data files, the seven scenes with their pauses
// and screen clears, the closing delay. Hosts start it through show/run.hpp.
#pragma once

#include "assets/data_files.hpp"

namespace machine {
struct Machine;
}

namespace show {

// Waits for n retraces with nothing else done.
void pausePicture(machine::Machine& m, int n);

// Counts from kClosingDelayCount (show/timeline.hpp) down to 0 in a loop the compiler cannot
// remove.
void closingDelay();

// Runs the whole show once. The host attached to m.vga sees every retrace and the start of the
// closing delay. The process's exit code, 0, is the caller's to return.
void ShowSequence(machine::Machine& m, assets::FileService& files);

}  // namespace show
