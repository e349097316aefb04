#include "host/export/memory_files.hpp"

#include <algorithm>

namespace exporter {

MemoryFileService::MemoryFileService(assets::FileService& source) {
  // A file that is missing or short leaves zeros, which is what the show's tables start with.
  for (const auto& [name, size] : {std::pair{assets::kFontFileName, assets::kFontBytes},
                                   std::pair{assets::kWaveFileName, assets::kWaveBytes}}) {
    std::vector<std::uint8_t> bytes(size, 0);
    source.readInto(name, bytes);
    files_.emplace(std::string(name), std::move(bytes));
  }
}

void MemoryFileService::readInto(std::string_view name, std::span<std::uint8_t> destination) {
  const auto it = files_.find(name);
  if (it == files_.end()) return;
  const std::size_t n = std::min(destination.size(), it->second.size());
  std::copy_n(it->second.begin(), n, destination.begin());
}

}  // namespace exporter
