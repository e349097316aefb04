// The program started for a window where there is no display records the show to intro.mp4 in
// the current folder instead, or to the next free name. It never replaces a file, not even one
// that appears while it records or one that another run made at the same time; in a folder it
// cannot use it says so in one line and ends; a video driver the user named that cannot start is
// named, and nothing is recorded; a closed stdout or stderr changes nothing.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

constexpr const char* kNotInThisBuild = "this build has no";
const std::vector<std::uint8_t> kMeanwhile = {'m', 'e', 'a', 'n', 'w', 'h', 'i', 'l', 'e', '\n'};

// No display of any kind, and no driver named.
void withoutDisplay(Launch& launch) {
  launch.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", ""}};
  launch.unsetEnvironment = {"SDL_VIDEODRIVER"};
}

bool isMp4(const std::string& path) {
  const auto bytes = readFile(path);
  return bytes.size() > 1000 && std::string(bytes.begin() + 4, bytes.begin() + 8) == "ftyp";
}

// The small picture keeps the recordings short.
Launch fallbackIn(const TempDir& dir) {
  Launch launch = launchOf({programPath(), "--scale", "1"});
  withoutDisplay(launch);
  launch.workingDir = dir.path();
  return launch;
}

struct FallbackCase {
  const char* label;
  // Sets up the folder and the start, runs the program and checks what it did.
  std::function<void(const TempDir& dir, Launch& launch)> prepare;
  std::function<void(const TempDir& dir, const Outcome& o)> check;
  bool needsTwoUsers = false;
};

std::optional<passwd> nobody() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* p = ::getpwnam("nobody");
  if (p == nullptr) return std::nullopt;
  return *p;
}

// The first line names where the recording goes, the last where it went.
void expectRecordedTo(const Outcome& o, const TempDir& dir, const std::string& name) {
  const auto lines = o.errLines();
  ASSERT_GE(lines.size(), 2U) << o.err;
  EXPECT_EQ(lines.front().rfind("intro: no display to open a window on", 0), 0U) << o.err;
  EXPECT_EQ(lines.back(), "intro: the show is in " + (dir / name)) << o.err;
}

const FallbackCase kFallbackCases[] = {
    {"into_an_empty_folder", [](const TempDir&, Launch&) {},
     [](const TempDir& dir, const Outcome& o) {
       EXPECT_EQ(o.exitCode, 0) << o.err;
       expectRecordedTo(o, dir, "intro.mp4");
       EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"intro.mp4"});
       EXPECT_TRUE(isMp4(dir / "intro.mp4"));
     }},
    {"a_file_made_while_it_records",
     [](const TempDir& dir, Launch& launch) {
       // As soon as the recording is under way, someone else takes the name.
       launch.whileRunning = [&dir](pid_t pid) {
         if (temporaryBytes(pid, dir.path(), "intro.mp4") < 0) return false;
         writeFile(dir / "intro.mp4", kMeanwhile);
         return true;
       };
     },
     [](const TempDir& dir, const Outcome& o) {
       EXPECT_EQ(o.exitCode, 0) << o.err;
       EXPECT_EQ(readFile(dir / "intro.mp4"), kMeanwhile);
       expectRecordedTo(o, dir, "intro-2.mp4");
       EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"intro-2.mp4", "intro.mp4"}));
       EXPECT_TRUE(isMp4(dir / "intro-2.mp4"));
     }},
    {"two_runs_at_once",
     [](const TempDir&, Launch& launch) {
       // The second run starts while the first records; the shell reports both exit codes.
       launch.argv = {"/bin/sh", "-c",
                      "\"$0\" --scale 1 & first=$!; "
                      "until ls -A | grep -q '^\\.intro\\.mp4\\.part-' || "
                      "ls -l /proc/$first/fd 2>/dev/null | grep -qF \"$PWD/#\" || "
                      "! kill -0 $first; do "
                      "sleep 0.01; done; "
                      "\"$0\" --scale 1; second=$?; wait $first; "
                      "echo \"test: exit codes $? $second\" >&2",
                      programPath()};
     },
     [](const TempDir& dir, const Outcome& o) {
       EXPECT_EQ(o.exitCode, 0) << o.err;
       EXPECT_NE(o.err.find("test: exit codes 0 0"), std::string::npos) << o.err;
       EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"intro-2.mp4", "intro.mp4"}))
           << o.err;
       EXPECT_TRUE(isMp4(dir / "intro.mp4"));
       EXPECT_TRUE(isMp4(dir / "intro-2.mp4"));
     }},
    {"with_stdout_closed", [](const TempDir&, Launch& launch) { launch.closedDescriptors = {1}; },
     [](const TempDir& dir, const Outcome& o) {
       EXPECT_EQ(o.exitCode, 0) << o.err;
       expectRecordedTo(o, dir, "intro.mp4");
       EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"intro.mp4"});
       EXPECT_TRUE(isMp4(dir / "intro.mp4"));
     }},
    {"with_stderr_closed", [](const TempDir&, Launch& launch) { launch.closedDescriptors = {2}; },
     [](const TempDir& dir, const Outcome& o) {
       EXPECT_EQ(o.exitCode, 0);
       EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"intro.mp4"});
       EXPECT_TRUE(isMp4(dir / "intro.mp4"));
     }},
    {"a_folder_it_cannot_search",
     [](const TempDir& dir, Launch& launch) {
       // The program starts in the folder (as root) and then is someone who may not look in it.
       ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
       const auto user = nobody();
       launch.uid = user->pw_uid;
       launch.gid = user->pw_gid;
       launch.watchdogSeconds = 60;
     },
     [](const TempDir& dir, const Outcome& o) {
       EXPECT_FALSE(o.killedByWatchdog) << "the program did not end";
       EXPECT_EQ(o.exitCode, 1) << o.err;
       EXPECT_EQ(oneLineSaying(o, {"no display", dir.path(), "Permission denied"}), "");
       EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
     },
     true},
    {"a_driver_that_does_not_exist",
     [](const TempDir&, Launch& launch) {
       launch.environment.emplace_back("SDL_VIDEODRIVER", "no-such-driver");
       launch.unsetEnvironment.clear();
     },
     [](const TempDir& dir, const Outcome& o) {
       EXPECT_EQ(o.exitCode, 1) << o.err;
       EXPECT_EQ(oneLineSaying(o, {"\"no-such-driver\"", "SDL_VIDEODRIVER"}), "");
       EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
     }},
};

void PrintTo(const FallbackCase& c, std::ostream* os) {
  *os << c.label;
}

class NoDisplay : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(NoDisplay, RecordsUnderAFreeNameAndNeverReplacesAFile) {
  const auto& c = GetParam();
  if (c.needsTwoUsers && !nobody()) GTEST_SKIP() << "needs root, to run the program as \"nobody\"";
  TempDir dir;
  Launch launch = fallbackIn(dir);
  c.prepare(dir, launch);
  const Outcome o = run(launch);
  if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
  ASSERT_EQ(o.termSignal, 0) << o.err;
  c.check(dir, o);
}

INSTANTIATE_TEST_SUITE_P(EachFolder, NoDisplay, ::testing::ValuesIn(kFallbackCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hardening
