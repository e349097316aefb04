// Stand-in used when the build has no libpng: the generators still write their assets, and
// refuse only when asked for previews.
#include <stdexcept>

#include "tools/image_io.hpp"

namespace tools {

bool pngAvailable() {
  return false;
}

void writePng(const std::filesystem::path& path, const RgbImage&) {
  throw std::runtime_error("this build has no PNG support (libpng not found); cannot write " +
                           path.string());
}

}  // namespace tools
