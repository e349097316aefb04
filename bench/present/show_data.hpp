// What the reduced-flashing benchmarks and the window's per-picture benchmark read: the show's
// data files, and a record store filled from them once per program.
#pragma once

#include <filesystem>
#include <memory>

#include "host/common/file_service.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"

namespace bench_data {

inline const assets::DataFiles& files() {
  static const assets::DataFiles f = host::readDataFiles(std::filesystem::path(INTRO_DATA_DIR));
  return f;
}

inline const records::Store& filledStore() {
  static const std::unique_ptr<records::Store> store = [] {
    auto s = std::make_unique<records::Store>();
    records::fillStore(*s, files());
    return s;
  }();
  return *store;
}

}  // namespace bench_data
