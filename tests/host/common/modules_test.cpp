// The program's modules: the window and the export are loaded only when their mode is asked for,
// from the install's module folder or from beside the program, and a missing one is one clear
// message, while the modes that need no module go on working without any. A module that is there
// but cannot be used (cut short, not an ELF file, of another kind or another build) is one line and
// exit code 1 too, before any of it is loaded, and --version says so the same way.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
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

// ---- Modules that are there but cannot be used -------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// The module as built, changed by a case into the file it installs.
struct BrokenCase {
  const char* label;
  std::function<void(Bytes&)> change;  // nullptr: a folder in the module's place
  const char* says;                    // what the one line says about the file
};

// The build identifier of the note (name "intro", then "intro VERSION, ...") made another.
void anotherBuild(Bytes& b) {
  const std::string mark("intro\0\0\0intro ", 14);
  const auto at = std::search(b.begin(), b.end(), mark.begin(), mark.end());
  ASSERT_NE(at, b.end()) << "the module has no build note";
  *(at + 14) = '9';  // the version's first digit
}

const BrokenCase kBrokenCases[] = {
    {"cut to half its size", [](Bytes& b) { b.resize(b.size() / 2); }, "is cut short"},
    {"short by its last byte", [](Bytes& b) { b.pop_back(); }, "is cut short"},
    {"only its ELF header", [](Bytes& b) { b.resize(sizeof(Elf64_Ehdr)); }, "is cut short"},
    {"cut inside its ELF header", [](Bytes& b) { b.resize(20); }, "is cut short"},
    {"empty", [](Bytes& b) { b.clear(); }, "is empty"},
    {"a text file",
     [](Bytes& b) {
       const std::string text = "#!/bin/sh\necho not a module\n";
       b.assign(text.begin(), text.end());
     },
     "is not a module: not an ELF file"},
    {"ELF of the other class", [](Bytes& b) { b[EI_CLASS] = ELFCLASS32; }, "is a 32-bit file"},
    {"ELF of another processor",
     [](Bytes& b) {
       const std::uint16_t machine = EM_S390;
       std::memcpy(b.data() + offsetof(Elf64_Ehdr, e_machine), &machine, 2);
     },
     "is for another kind of processor"},
    {"an ELF executable, not a shared object",
     [](Bytes& b) {
       const std::uint16_t type = ET_EXEC;
       std::memcpy(b.data() + offsetof(Elf64_Ehdr, e_type), &type, 2);
     },
     "is not a shared object"},
    {"the program itself, a library without the note",
     [](Bytes& b) { b = testing_support::readFile(testing_support::programPath()); },
     "is not a module of this program: it has no build identifier"},
    {"of another build", anotherBuild, "belongs to another build of the program (intro 9"},
    {"a folder", nullptr, "is not a regular file"},
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.label;
}

class BrokenModule : public ::testing::TestWithParam<BrokenCase> {};

// Where the module is looked for first (the install's folder) and beside the program alike, the
// file is checked before it is loaded: the mode that needs it and --version each say in one line
// what is wrong with which file and exit with code 1. Loaded as it is, a module cut short ends the
// program by SIGBUS, even --version.
TEST_P(BrokenModule, IsOneLineAndExitCodeOneEvenForVersion) {
  const BrokenCase& c = GetParam();
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "in the install's module folder" : "beside the program");
    TempDir dir;
    const fs::path bin = fs::path(dir.path()) / "bin";
    const std::string intro = copyProgram(bin);
    const fs::path folder = installed ? (bin / INTRO_MODULE_DIR).lexically_normal() : bin;
    fs::create_directories(folder);
    const fs::path module = folder / "intro-export.so";
    if (c.change == nullptr) {
      fs::create_directory(module);
    } else {
      Bytes bytes = testing_support::readFile(INTRO_EXPORT_MODULE);
      c.change(bytes);
      testing_support::writeFile(module.string(), bytes);
    }
    const std::string line = "intro: the export module " + module.string() + " " + c.says;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"},
          std::vector<std::string>{"--screenshot", "5", "shot.png"}}) {
      SCOPED_TRACE(args[0]);
      std::vector<std::string> argv{intro};
      argv.insert(argv.end(), args.begin(), args.end());
      const Outcome o = runIn(dir, argv);
      EXPECT_EQ(o.termSignal, 0) << o.err;
      EXPECT_EQ(o.exitCode, 1) << o.err;
      ASSERT_EQ(o.errLines().size(), 1u) << o.err;
      EXPECT_EQ(o.errLines()[0].rfind(line, 0), 0u) << o.err;
      if (args[0] == "--version") {
        EXPECT_EQ(o.out.rfind("intro ", 0), 0u) << o.out;
        EXPECT_NE(o.out.find("libavcodec   (module cannot be used)"), std::string::npos) << o.out;
      }
    }
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "shot.png"));
  }
}

INSTANTIATE_TEST_SUITE_P(EachFault, BrokenModule, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char ch : std::string(info.param.label))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// The window's module is checked the same way, by the mode that plays the show.
TEST(Modules, AWindowModuleCutShortIsOneLineAndExitCodeOne) {
  const fs::path built = fs::path(INTRO_EXPORT_MODULE).parent_path() / "intro-window.so";
  if (!fs::exists(built)) GTEST_SKIP() << "this build has no window module";
  TempDir dir;
  const fs::path bin = fs::path(dir.path()) / "bin";
  const std::string intro = copyProgram(bin);
  Bytes bytes = testing_support::readFile(built.string());
  bytes.resize(bytes.size() * 3 / 4);
  testing_support::writeFile((bin / "intro-window.so").string(), bytes);
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{intro}, std::vector<std::string>{intro, "--version"}}) {
    SCOPED_TRACE(argv.size() == 1 ? "play" : "--version");
    const Outcome o = runIn(dir, argv);
    EXPECT_EQ(o.termSignal, 0) << o.err;
    EXPECT_EQ(o.exitCode, 1) << o.err;
    ASSERT_EQ(o.errLines().size(), 1u) << o.err;
    EXPECT_EQ(
        o.errLines()[0].rfind(
            "intro: the window module " + (bin / "intro-window.so").string() + " is cut short", 0),
        0u)
        << o.err;
  }
  EXPECT_EQ(testing_support::listDir(dir.path()), std::vector<std::string>{"bin"});
}

}  // namespace
