// The data files of the web edition. The page fetches "font.fnt" and "off.sin" from beside itself
// before the show starts (so that a user can replace them on the server); the node entry point
// reads them from a directory. Either way the bytes, or the reason there are none, are handed in
// here, and the show reads them through the core's file-service seam. Problems are told as the
// native program tells them: one warning line that names the file and where it was looked for,
// and the show goes on with the table's zeros.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "assets/data_files.hpp"

namespace web {

class FetchedFiles final : public assets::FileService {
 public:
  explicit FetchedFiles(std::FILE* warnings = stderr) : warnings_(warnings) {}

  // The file `name` was obtained from `source` (a URL or a path) with these bytes.
  void provide(std::string_view name, std::string source, std::vector<std::uint8_t> bytes);
  // The file `name` could not be obtained from `source`; `problem` says why, e.g. "was not found
  // at http://127.0.0.1:8000/font.fnt (HTTP 404)".
  void missing(std::string_view name, std::string problem);

  void readInto(std::string_view name, std::span<std::uint8_t> destination) override;

 private:
  struct Entry {
    std::string source;
    std::vector<std::uint8_t> bytes;
    std::string problem;  // empty when the bytes are there
  };
  void warn(std::string_view name, const std::string& what) const;

  std::map<std::string, Entry, std::less<>> files_;
  std::FILE* warnings_;
};

}  // namespace web
