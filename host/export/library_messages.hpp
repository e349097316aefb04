// FFmpeg's own messages become part of ours instead of lines of their own: once quietened, the
// libraries' error lines are kept (the last one) until a failure is reported, which then says it
// in brackets after our words. Lines below the error level are dropped.
#pragma once

#include <string>

namespace exporter {

// Routes FFmpeg's messages here from now on; later calls do nothing.
void keepLibraryMessages();
// The last error line FFmpeg gave since the previous call (empty if none), and forgets it.
std::string takeLibraryMessage();

}  // namespace exporter
