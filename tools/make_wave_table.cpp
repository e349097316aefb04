// Writes off.sin and, when asked and given the packed font, a preview of the scroll text
// running along the wave.
#include "tools/cloud_picture.hpp"
#include "tools/generator_cli.hpp"
#include "tools/wave_table.hpp"

int main(int argc, char** argv) {
  return tools::runGenerator(argc, argv, false, [](const tools::GeneratorOptions& options) {
    tools::writeBytes(options.outDir / "off.sin", tools::makeWaveTable());
    if (options.previewDir && options.input) {
      const tools::Bytes font = tools::readBytes(*options.input);
      // Two moments of the scroller: the opening line, then the two short phrases that follow
      // it, which the blanks between them space across the whole screen.
      const tools::RgbImage first = tools::wavePreview(font, "It was made in 24 hours !!!");
      const tools::RgbImage second = tools::wavePreview(font, "Intro ...                   BIX");
      tools::RgbImage both(tools::kScreenWidth, 2 * tools::kScreenHeight + 4, {64, 64, 64});
      both.paste(first, 0, 0);
      both.paste(second, 0, tools::kScreenHeight + 4);
      tools::writePng(*options.previewDir / "wave_scroll.png", both.enlarged(2));
    }
  });
}
