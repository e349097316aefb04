// Makes the program's icon from the show's two built-in pictures:
//   make_icon --input ASSETS_DIR --out-dir DIR
// reads ASSETS_DIR/cloud_picture.bin and ASSETS_DIR/logo_image.bin and writes DIR/intro-N.png
// for every size N of the icon.
#include <cstdio>
#include <string>

#include "tools/generator_cli.hpp"
#include "tools/icon.hpp"

int main(int argc, char** argv) {
  return tools::runGenerator(argc, argv, true, [](const tools::GeneratorOptions& options) {
    const tools::RgbaImage master =
        tools::iconMaster(tools::readBytes(*options.input / "cloud_picture.bin"),
                          tools::readBytes(*options.input / "logo_image.bin"));
    for (const int size : tools::kIconSizes) {
      const auto path = options.outDir / ("intro-" + std::to_string(size) + ".png");
      tools::writePngRgba(path, tools::iconOfSize(master, size));
      std::printf("icon: %s\n", path.string().c_str());
    }
  });
}
