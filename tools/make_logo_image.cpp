// Renders the cow, writes logo_image.bin (stored upside down) and, when asked, its previews.
#include <cstdio>

#include "tools/cloud_picture.hpp"
#include "tools/generator_cli.hpp"
#include "tools/logo_image.hpp"

namespace {

// Gathers the cow's extent and value range from the screen-order picture, skipping background
// zeros so that they affect neither the bounds nor the counts.
void printFigures(const tools::Bytes& screen) {
  int count = 0;
  // The starting bounds lie outside the possible range, so the first cow pixel replaces them all.
  // A picture with background only keeps them and prints values 256..-1.
  int lo = 256, hi = -1;
  int minX = 320, maxX = -1, minY = 200, maxY = -1;
  bool present[256] = {};
  for (int y = 0; y < tools::kScreenHeight; ++y) {
    for (int x = 0; x < tools::kScreenWidth; ++x) {
      const int v = screen[y * tools::kScreenWidth + x];
      if (v == 0) continue;
      ++count;
      present[v] = true;
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
      minX = x < minX ? x : minX;
      maxX = x > maxX ? x : maxX;
      minY = y < minY ? y : minY;
      maxY = y > maxY ? y : maxY;
    }
  }
  // The flags are indexed by pixel value and zero is never marked, so the result is at most 255.
  int distinct = 0;
  for (bool p : present) distinct += p ? 1 : 0;
  // Both ends are inclusive, hence the + 1: columns 100..219 are 120 wide.
  std::printf(
      "cow: %d non-zero pixels, columns %d..%d rows %d..%d (%d x %d), values %d..%d, %d distinct\n",
      count, minX, maxX, minY, maxY, maxX - minX + 1, maxY - minY + 1, lo, hi, distinct);
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGenerator(argc, argv, false, [](const tools::GeneratorOptions& options) {
    const tools::Bytes screen = tools::makeLogoScreen();
    // Only the file gets the flipped layout; the figures and previews take screen order.
    tools::writeBytes(options.outDir / "logo_image.bin", tools::storeLogoImage(screen));
    printFigures(screen);
    if (options.previewDir) {
      tools::writePng(*options.previewDir / "cow_grey.png", tools::logoPreviewGrey(screen));
      tools::writePng(*options.previewDir / "cow_lit.png", tools::logoPreviewLit(screen));
    }
  });
}
