// Each committed asset must be exactly what its generator writes today: the generators are run
// as built, into a fresh folder, and their output compared byte for byte with the repository.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/tools/committed_assets.hpp"

namespace tools::testing {
namespace {

// Checks generators from the outside, as child processes. Each row of the table below becomes one
// instance of the parameterised test, which runs the row's executable into a temporary folder,
// reads what it wrote and then looks for the first byte that differs. One further test runs a
// generator with no arguments and expects it to fail with a message.
struct Generation {
  const char* name;
  const char* executable;
  std::vector<std::string> extraArgs;  // relative paths are taken from the repository root
  const char* outputName;
  const char* committedPath;
};

// Lets the test framework print a failing parameter by its short name.
std::ostream& operator<<(std::ostream& out, const Generation& g) {
  return out << g.name;
}

const std::vector<Generation> kGenerations = {
    {"cloud", MAKE_CLOUD_PICTURE, {}, "cloud_picture.bin", "assets/cloud_picture.bin"},
    {"cow", MAKE_LOGO_IMAGE, {}, "logo_image.bin", "assets/logo_image.bin"},
    {"font", MAKE_FONT, {"--input", "tools/font/font8x16.txt"}, "font.fnt", "data/font.fnt"},
    {"wave", MAKE_WAVE_TABLE, {}, "off.sin", "data/off.sin"},
};

class RegenerationTest : public ::testing::TestWithParam<Generation> {};

TEST_P(RegenerationTest, CommittedFileIsWhatTheGeneratorWrites) {
  const Generation& g = GetParam();
  // The row's name and the process id keep rows and test processes that run at the same time out
  // of each other's folders.
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() /
      ("intro_tools_regeneration_" + std::string(g.name) + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(out);
  testing_support::Launch launch =
      testing_support::launchOf({g.executable, "--out-dir", out.string()});
  for (const std::string& arg : g.extraArgs) {
    // Arguments that start with "--" go through unchanged; anything else is joined to the
    // repository root, so the font's input is found whatever the working directory.
    const bool isPath = arg.rfind("--", 0) != 0;
    launch.argv.push_back(isPath ? (repoRoot() / arg).string() : arg);
  }
  const testing_support::Outcome run = testing_support::run(launch);
  ASSERT_EQ(run.exitCode, 0) << g.executable << ": " << run.err;
  const Bytes made = readBytes(out / g.outputName);
  const Bytes kept = committed(g.committedPath);
  // Both files are already in memory, so a mismatch below leaves no folder behind.
  std::filesystem::remove_all(out);
  // Equal sizes let the loop below bound its index by one of them alone.
  ASSERT_EQ(made.size(), kept.size()) << g.committedPath;
  std::size_t firstDifference = 0;
  while (firstDifference < made.size() && made[firstDifference] == kept[firstDifference]) {
    ++firstDifference;
  }
  EXPECT_EQ(firstDifference, made.size())
      << g.committedPath << " differs from the generator's output from byte " << firstDifference
      << " on; rebuild the target regenerate_assets if the change is intended";
}

INSTANTIATE_TEST_SUITE_P(Assets, RegenerationTest, ::testing::ValuesIn(kGenerations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegenerationTest, GeneratorRefusesAMissingOutputFolderArgument) {
  const testing_support::Outcome run =
      testing_support::run(testing_support::launchOf({MAKE_WAVE_TABLE}));
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("--out-dir"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tools::testing
