// The command line shared by the generators:
//   <tool> --out-dir DIR [--preview-dir DIR] [--input FILE]
// The asset goes into DIR under its fixed file name; previews are written only when asked for.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace tools {

struct GeneratorOptions {
  std::filesystem::path outDir;
  std::optional<std::filesystem::path> previewDir;
  std::optional<std::filesystem::path> input;
};

// Parses the arguments and runs the generator, turning errors into a message and exit code 1.
// needsInput makes --input compulsory.
int runGenerator(int argc, char** argv, bool needsInput,
                 const std::function<void(const GeneratorOptions&)>& generate);

}  // namespace tools
