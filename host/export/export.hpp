// The export host: videos, screenshots and the contact sheet, rendered on the virtual clock.
#pragma once

#include "host/common/options.hpp"

namespace exporter {

int record(const host::Options& options);        // intro --record FILE
int screenshot(const host::Options& options);    // intro --screenshot TIME FILE.png
int contactSheet(const host::Options& options);  // intro --contact-sheet FILE.png
int chapters(const host::Options& options);      // intro --chapters

// The versions of the libraries the export uses, as built and as loaded, for intro --version.
host::LibraryVersion libavcodecVersion();
host::LibraryVersion libavformatVersion();
host::LibraryVersion libavutilVersion();
host::LibraryVersion libpngVersion();

}  // namespace exporter
