// The data files read once and then handed out from memory: several shows can then run at the
// same time (one per encoding thread) without reading the disk again or repeating its warnings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "assets/data_files.hpp"

namespace exporter {

class MemoryFileService final : public assets::FileService {
 public:
  // Reads the show's two data files through `source`, at the sizes the show reads them.
  explicit MemoryFileService(assets::FileService& source);
  // Safe from several threads at once: it only reads what the constructor stored.
  void readInto(std::string_view name, std::span<std::uint8_t> destination) override;

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files_;
};

}  // namespace exporter
