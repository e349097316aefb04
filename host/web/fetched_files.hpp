// The data files of the web edition. The page fetches "font.fnt" and "off.sin" from beside itself
// before the show starts (so that a user can replace them on the server); the node entry point
// reads them from a directory. Either way what was obtained, or the reason nothing was, is turned
// here into the data-file value the show reads. Problems are told as the native program tells
// them: one warning line that names the file and where it was looked for, and the show goes on
// with the table's zeros.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "assets/data_files.hpp"

namespace web {

// What was obtained for one data file.
struct FetchedFile {
  std::string source;                              // the URL or path it came from
  std::optional<std::vector<std::uint8_t>> bytes;  // nothing when it could not be obtained
  std::string
      problem;  // then why, e.g. "was not found at http://127.0.0.1:8000/font.fnt (HTTP 404)"

  static FetchedFile provided(std::string source, std::vector<std::uint8_t> bytes);
  static FetchedFile missing(std::string problem);
};

// The value the show reads: the first bytes of each file up to its table's size. A missing file,
// or one shorter than its table, gets one warning line on `warnings` (none when it is null), the
// font's before the wave's.
assets::DataFiles dataFilesFrom(const FetchedFile& font, const FetchedFile& wave,
                                std::FILE* warnings = stderr);

}  // namespace web
