// The program started with stdin, stdout or stderr closed (as after ">&-" or "2>&-"): no file it
// opens may take the place of a standard stream. Every output is complete under its own name, with
// nothing hidden left beside it, and the data-file warnings that a closed stderr cannot show never
// land inside an output. Writing the picture stream or the help to a stdout that is closed or full
// is one error, not a quiet success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/capture_digest.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

constexpr const char* kNotInThisBuild = "this build has no";

struct ClosedCase {
  const char* label;
  int closed;  // the descriptor closed when the program starts
  std::vector<std::string> arguments;
  const char* fileName;
  const char* magic;  // bytes a well-formed output holds at `magicAt`; nullptr: a capture
  std::size_t magicAt;
};

const ClosedCase kClosedCases[] = {
    {"capture_stdout", STDOUT_FILENO, {"--capture"}, "show.cap", nullptr, 0},
    {"capture_stderr", STDERR_FILENO, {"--capture"}, "show.cap", nullptr, 0},
    {"capture_stdin", STDIN_FILENO, {"--capture"}, "show.cap", nullptr, 0},
    {"screenshot_stdout", STDOUT_FILENO, {"--screenshot", "r2000"}, "shot.png", "\x89PNG", 0},
    {"screenshot_stderr", STDERR_FILENO, {"--screenshot", "r2000"}, "shot.png", "\x89PNG", 0},
    {"contact_sheet_stdout", STDOUT_FILENO, {"--contact-sheet"}, "sheet.png", "\x89PNG", 0},
    {"contact_sheet_stderr", STDERR_FILENO, {"--contact-sheet"}, "sheet.png", "\x89PNG", 0},
    {"video_stdout", STDOUT_FILENO, {"--scale", "1", "--record"}, "show.mp4", "ftyp", 4},
    {"video_stderr", STDERR_FILENO, {"--scale", "1", "--record"}, "show.mp4", "ftyp", 4},
    {"gif_stdout", STDOUT_FILENO, {"--scene", "2", "--record"}, "show.gif", "GIF89a", 0},
    {"gif_stderr", STDERR_FILENO, {"--scene", "2", "--record"}, "show.gif", "GIF89a", 0},
};

void PrintTo(const ClosedCase& c, std::ostream* os) {
  *os << c.label;
}

class ClosedStandardDescriptor : public ::testing::TestWithParam<ClosedCase> {};

// The data folder is empty, so the program has warnings to give on stderr while it writes.
TEST_P(ClosedStandardDescriptor, TheOutputIsCompleteUnderItsNameAndHoldsNoMessages) {
  const auto& c = GetParam();
  TempDir dir;
  TempDir data;
  const std::string target = dir / c.fileName;
  Launch launch = launchOf({programPath(), "--data", data.path()});
  for (const auto& a : c.arguments) launch.argv.push_back(a);
  launch.argv.push_back(target);
  launch.closedDescriptors = {c.closed};
  const Outcome o = run(launch);
  if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
  ASSERT_EQ(o.termSignal, 0) << o.err;
  EXPECT_EQ(o.exitCode, 0) << o.err;
  ASSERT_EQ(listDir(dir.path()), std::vector<std::string>{c.fileName}) << o.err;
  if (c.magic == nullptr) {
    const StreamDigest digest = fileDigest(target);
    EXPECT_EQ(firstDifference(emptyTableRecords(), digest), "");
    return;
  }
  const auto bytes = readFile(target);
  const std::string magic = c.magic;
  ASSERT_GE(bytes.size(), c.magicAt + magic.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + c.magicAt, magic.size()),
            magic);
  const std::string warning = "intro: warning";
  EXPECT_EQ(std::search(bytes.begin(), bytes.end(), warning.begin(), warning.end()), bytes.end());
}

INSTANTIATE_TEST_SUITE_P(EachOutputEachStream, ClosedStandardDescriptor,
                         ::testing::ValuesIn(kClosedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// What can only go to stdout: one line that says it could not, and a failing exit code.
struct StdoutCase {
  const char* label;
  std::vector<std::string> arguments;
  bool closed;  // closed; otherwise /dev/full
  const char* says;
};

const StdoutCase kStdoutCases[] = {
    {"capture_to_closed_stdout", {"--capture", "-"}, true, "standard output"},
    {"help_to_closed_stdout", {"--help"}, true, "standard output"},
    {"help_to_full_device", {"--help"}, false, "No space left on device"},
    {"version_to_full_device", {"--version"}, false, "No space left on device"},
    {"flash_check_to_closed_stdout", {"--check-flashes"}, true, "standard output"},
    {"flash_check_to_full_device",
     {"--check-flashes", "--flashing", "reduced"},
     false,
     "No space left on device"},
};

void PrintTo(const StdoutCase& c, std::ostream* os) {
  *os << c.label;
}

class UnwritableStdout : public ::testing::TestWithParam<StdoutCase> {};

TEST_P(UnwritableStdout, OneLineAndAFailingExitCode) {
  const auto& c = GetParam();
  Launch launch = launchOf({programPath()});
  for (const auto& a : c.arguments) launch.argv.push_back(a);
  int full = -1;
  if (c.closed) {
    launch.closedDescriptors = {STDOUT_FILENO};
  } else {
    full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full to write to";
    launch.stdoutFd = full;
  }
  const Outcome o = run(launch);
  if (full >= 0) ::close(full);
  EXPECT_EQ(o.termSignal, 0) << o.err;
  EXPECT_EQ(o.exitCode, 1) << o.err;
  EXPECT_EQ(oneLineSaying(o, {"cannot write", c.says}), "");
}

INSTANTIATE_TEST_SUITE_P(EachText, UnwritableStdout, ::testing::ValuesIn(kStdoutCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hardening
