// Where the tests find the committed assets and the generators under test.
#pragma once

#include <filesystem>

#include "tools/image_io.hpp"

namespace tools::testing {

inline std::filesystem::path repoRoot() {
  return INTRO_SOURCE_DIR;
}

// The committed file at a path relative to the repository root.
inline Bytes committed(const std::filesystem::path& relative) {
  return readBytes(repoRoot() / relative);
}

}  // namespace tools::testing
