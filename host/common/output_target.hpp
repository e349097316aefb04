// What an output's target name leads to, for host/common/output_file.cpp and the writers beside it
// (output_file.hpp says the rules): the links followed under the kernel's rule for shared
// folders, the program's own descriptors, the folder that takes a new file, and the way the
// target is to be written.
#pragma once

#include <sys/stat.h>

#include <string>

namespace host::output_target {

// The folder of `path` ("." for a bare name).
std::string folderOf(const std::string& path);

// "standard input", "standard output" or "standard error" for 0, 1 or 2.
const char* streamName(int fd);

// What a target name leads to: one of the program's descriptors, or a path that exists or not.
struct Resolved {
  int descriptor = -1;
  std::string path;
  bool exists = false;
  struct stat st {};
};

// Follows `target`'s links (throws UserError for a link it may not follow, a loop, or an error).
Resolved resolve(const std::string& target);

// faccessat with the effective ids.
bool mayAccess(const std::string& path, int mode);

// The folder that is to hold a new file (or a temporary) must be there and take files; throws
// UserError.
void checkFolder(const std::string& target, const std::string& folder);

// Whether the file has extended attributes that a new file in its place would not get (an
// access control list, user attributes); the security labels a new file is given anyway are
// left out.
bool hasOwnAttributes(const std::string& path);

// `fd`, moved above the standard descriptors if it is one of them (when one was closed and could
// not be filled at start-up).
int aboveStandard(int fd);

// How a target is to be written: to a descriptor of the program's, in place (a device, a FIFO),
// through a temporary beside it, or through one in the temporary folder.
enum class Planned { descriptor, inPlace, temporary, temporaryElsewhere };

struct Plan {
  Planned way = Planned::temporary;
  Resolved resolved;
};

// Throws UserError when the target cannot be written.
Plan planFor(const std::string& target);

// The names NAME, NAME-2, ... a kept output may take, up to NAME-kFreeNames.
inline constexpr int kFreeNames = 9999;

// NAME for n = 1, NAME-n before the extension after it.
std::string numberedName(const std::string& wanted, int n);

}  // namespace host::output_target
