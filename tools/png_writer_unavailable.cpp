// Stand-in used when the build has no libpng: the generators still write their assets, and
// refuse only when asked for previews.
#include <stdexcept>

#include "tools/icon.hpp"
#include "tools/image_io.hpp"

namespace tools {

bool pngAvailable() {
  return false;
}

void writePng(const std::filesystem::path& path, const RgbImage&) {
  throw std::runtime_error("this build has no PNG support (libpng not found); cannot write " +
                           path.string());
}

void writePngRgba(const std::filesystem::path& path, const RgbaImage&) {
  throw std::runtime_error("this build has no PNG support (libpng not found); cannot write " +
                           path.string());
}

RgbaImage readPngRgba(const std::filesystem::path& path) {
  throw std::runtime_error("this build has no PNG support (libpng not found); cannot read " +
                           path.string());
}

}  // namespace tools
