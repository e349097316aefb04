// Packs the font drawing into font.fnt and, when asked, writes a sheet of its glyphs.
#include <string>
#include <vector>

#include "tools/font.hpp"
#include "tools/generator_cli.hpp"

// The lambda dereferences options.input without testing it, so it relies on an input path being
// set; the wave table generator passes false instead of true and tests first.
int main(int argc, char** argv) {
  return tools::runGenerator(argc, argv, true, [](const tools::GeneratorOptions& options) {
    const tools::Bytes text = tools::readBytes(*options.input);
    // The view points into text without copying it, so text has to outlive the call; the explicit
    // size means no terminating zero is needed.
    const tools::Bytes font =
        tools::packFont(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    // Written before the previews, so font.fnt is already complete if writePng throws, as it does
    // in a build without libpng.
    tools::writeBytes(options.outDir / "font.fnt", font);
    if (options.previewDir) {
      // The strings the show draws with the font.
      const std::vector<std::string> samples = {"presents",
                                                "Z-A-Z-U-D-I",
                                                "It was made in 24 hours !!!",
                                                "Intro ...",
                                                "BIX",
                                                "The quick brown fox jumps over the lazy dog.",
                                                "THE QUICK BROWN FOX 0123456789",
                                                "gjpqy ({[<$%&@#*+-=>]}) ~`'\"^_|\\/?!;:,."};
      tools::writePng(*options.previewDir / "font_sheet.png",
                      tools::fontSheet(font, samples).enlarged(2));
    }
  });
}
