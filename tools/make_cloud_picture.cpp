// Writes cloud_picture.bin (stored layout) and, when asked, its previews.
#include <cstdio>
#include <cstdlib>

#include "tools/cloud_picture.hpp"
#include "tools/generator_cli.hpp"

namespace {

// Scans the picture once for its value range and for how much neighbouring pixels differ. The size
// of display is not checked here, so it must hold at least kScreenWidth * kScreenHeight bytes.
void printFigures(const tools::Bytes& display) {
  using tools::kScreenHeight;
  using tools::kScreenWidth;
  long sumH = 0;
  long sumV = 0;
  int lo = 255;
  int hi = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int v = display[y * kScreenWidth + x];
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
      // Each pixel is compared only with its right and lower neighbour, so every pair counts once.
      // Without this test the last column would be paired with the first pixel of the next row.
      if (x + 1 < kScreenWidth) sumH += std::abs(v - display[y * kScreenWidth + x + 1]);
      if (y + 1 < kScreenHeight) sumV += std::abs(v - display[(y + 1) * kScreenWidth + x]);
    }
  }
  // The divisors are pair counts: at 320 x 200 there are 319 * 200 = 63800 horizontal and 320 *
  // 199 = 63680 vertical pairs.
  std::printf("cloud: levels %d..%d, mean adjacent difference horizontal %.3f vertical %.3f\n", lo,
              hi, static_cast<double>(sumH) / ((kScreenWidth - 1) * kScreenHeight),
              static_cast<double>(sumV) / (kScreenWidth * (kScreenHeight - 1)));
}

}  // namespace

int main(int argc, char** argv) {
  return tools::runGenerator(argc, argv, false, [](const tools::GeneratorOptions& options) {
    const tools::Bytes display = tools::makeCloudDisplay();
    tools::writeBytes(options.outDir / "cloud_picture.bin", tools::storeCloudPicture(display));
    printFigures(display);
    if (options.previewDir) {
      tools::writePng(*options.previewDir / "cloud_grey.png", tools::cloudPreviewGrey(display));
      tools::writePng(*options.previewDir / "cloud_fire.png", tools::cloudPreviewFire(display));
      tools::writePng(*options.previewDir / "cloud_cyan.png", tools::cloudPreviewCyan(display));
    }
  });
}
