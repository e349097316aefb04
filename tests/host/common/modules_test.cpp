// The program's modules: the window and the export are loaded only when their mode is asked for,
// from the install's module folder or from beside the program, and a missing one is one clear
// message, while the modes that need no module go on working without any.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::TempDir;

// A copy of the program in `dir` (with its data files), without any module beside it.
std::string copyProgram(const fs::path& dir) {
  const fs::path program = testing_support::programPath();
  fs::create_directories(dir);
  fs::copy_file(program, dir / "intro");
  for (const char* data : {"font.fnt", "off.sin"})
    fs::copy_file(program.parent_path() / data, dir / data);
  return (dir / "intro").string();
}

Outcome runIn(const TempDir& cwd, std::vector<std::string> argv) {
  testing_support::Launch launch = testing_support::launchOf(std::move(argv));
  launch.workingDir = cwd.path();
  launch.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
  return testing_support::run(launch);
}

TEST(Modules, AMissingModuleIsOneMessageThatSaysWhereItWasLookedFor) {
  TempDir dir;
  const std::string intro = copyProgram(fs::path(dir.path()) / "bin");
  const struct {
    std::vector<std::string> args;
    const char* module;
  } cases[] = {
      {{"--screenshot", "r5", "shot.png"}, "export"},
      {{"--record", "show.mkv"}, "export"},
      {{"--contact-sheet", "sheet.png"}, "export"},
      {{}, "window"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{intro};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.module);
    const Outcome o = runIn(dir, argv);
    EXPECT_EQ(o.exitCode, 1) << o.err;
    const std::string file = std::string("intro-") + c.module + ".so";
    EXPECT_EQ(
        o.err,
        "intro: this build has no " + std::string(c.module) + " module: " + file +
            " is not installed (looked for " +
            (fs::path(dir.path()) / "bin" / INTRO_MODULE_DIR / file).lexically_normal().string() +
            ", " + dir.path() + "/bin/" + file + ")\n");
    EXPECT_EQ(testing_support::listDir(dir.path()), std::vector<std::string>{"bin"});
  }
}

TEST(Modules, TheCaptureAndTheProgramsTextsNeedNoModule) {
  TempDir dir;
  const std::string intro = copyProgram(fs::path(dir.path()) / "bin");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"--capture", "/dev/null"}}) {
    std::vector<std::string> argv{intro};
    argv.insert(argv.end(), args.begin(), args.end());
    SCOPED_TRACE(args[0]);
    const Outcome o = runIn(dir, argv);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
  }
}

// The install's layout: bin/intro, and the module in the module folder relative to it.
TEST(Modules, TheExportModuleIsFoundInTheInstallsModuleFolder) {
  TempDir dir;
  const fs::path bin = fs::path(dir.path()) / "bin";
  const std::string intro = copyProgram(bin);
  const fs::path moduleDir = (bin / INTRO_MODULE_DIR).lexically_normal();
  fs::create_directories(moduleDir);
  fs::copy_file(INTRO_EXPORT_MODULE, moduleDir / "intro-export.so");
  const Outcome o = runIn(dir, {intro, "--screenshot", "r2100", "shot.png", "--raw"});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  ASSERT_EQ(o.errLines().size(), 1U) << o.err;
  EXPECT_EQ(o.errLines()[0].rfind("intro: wrote shot.png: ", 0), 0U) << o.err;
  const auto png = testing_support::readFileStart(dir / "shot.png", 8);
  EXPECT_EQ(std::string(png.begin(), png.end()), "\x89PNG\r\n\x1a\n");
}

}  // namespace
