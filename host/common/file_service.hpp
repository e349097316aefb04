// The data-file service of the real program: where "font.fnt" and "off.sin" are looked for, how
// they are read, and what is said when one cannot be used.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/data_files.hpp"

namespace host {

// Looks for each file in `dataDir` alone when one is given; otherwise in the current directory
// and, where the name is not there, beside the executable. Only regular files are read (opened
// without blocking, so a FIFO or device never hangs the show); at most the table's size is read.
// Every problem with a file is one warning line on `warnings` that names the file and the places
// tried; the table then keeps its zeros and the show goes on. Running out of descriptors is no
// problem of the file's: it throws host::UserError, naming the limit.
class DiskFileService final : public assets::FileService {
 public:
  explicit DiskFileService(std::optional<std::filesystem::path> dataDir = std::nullopt,
                           std::FILE* warnings = stderr);
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override;

  // The places tried for a name, in order.
  std::vector<std::filesystem::path> placesFor(std::string_view name) const;

 private:
  std::optional<std::filesystem::path> dataDir_;
  std::FILE* warnings_;
};

// The directory that holds the running executable, if the system tells.
std::optional<std::filesystem::path> executableDirectory();

}  // namespace host
