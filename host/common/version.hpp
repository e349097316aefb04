// What `intro --version` says: the program's version, how it was built (commit, build type,
// compiler), and the version of each library it was built with and runs with.
#pragma once

#include <span>
#include <string>

namespace host {

struct LibraryVersion {
  std::string name;         // as its makers name it: "SDL", "libavcodec", "libpng"
  std::string builtWith;    // the version of the headers the program was compiled against
  std::string runningWith;  // the version the loaded library reports; empty: not loaded
};

// Asks one library for its versions. The host that uses the library supplies it; a host that
// loads its library only on first use loads it here, so that only --version pays for that.
using LibraryVersionQuery = LibraryVersion (*)();

// The whole report, one line each for the program, its build and every library, in the order
// given. An empty list leaves the library lines out (a build without the window and export).
std::string versionReport(std::span<const LibraryVersionQuery> libraries);

// "intro 1.2.0": the program and its version, as the first line of the report and the videos'
// comment say it.
std::string programVersion();

// "commit 0123456789ab" (with "and local changes" when the tree differed from it), or "an
// unknown commit" when the build was not made from a git checkout.
std::string buildCommit();

}  // namespace host
