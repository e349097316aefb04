/*
 * Checks a generator's arguments, runs its callback and turns the outcome into an exit code: 0 for
 * success, 1 for a std::exception, 2 for wrong usage.
 */
#include "tools/generator_cli.hpp"

#include <exception>
#include <iostream>
#include <string_view>

namespace tools {

int runGenerator(int argc, char** argv, bool needsInput,
                 const std::function<void(const GeneratorOptions&)>& generate) {
  GeneratorOptions options;
  bool haveOut = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--out-dir" && hasValue) {
      options.outDir = argv[++i];
      haveOut = true;
    } else if (arg == "--preview-dir" && hasValue) {
      options.previewDir = argv[++i];
    } else if (arg == "--input" && hasValue) {
      options.input = argv[++i];
    } else {
      // Clearing haveOut sends an unknown option, or one without its value, to the usage message
      // even when --out-dir was already read.
      haveOut = false;
      break;
    }
  }
  if (!haveOut || (needsInput && !options.input)) {
    std::cerr << "usage: " << argv[0] << " --out-dir DIR [--preview-dir DIR]"
              << (needsInput ? " --input FILE" : "") << "\n";
    return 2;
  }
  try {
    generate(options);
  } catch (const std::exception& error) {
    std::cerr << argv[0] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tools
