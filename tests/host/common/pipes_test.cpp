// Pipes and FIFOs as outputs. A program blocked on one (writing into a pipe nobody reads, or
// waiting for a FIFO's reader to come) still stops on SIGINT or SIGTERM, with the exit code and the
// one line that an interruption gives. A non-blocking stdout is waited on, not given up; an .mp4
// or an animated PNG, which cannot be written without going back, is refused for a FIFO in one
// line of our own. A stderr without a reader costs the warnings, not the output; a stdout without
// a reader ends the program quietly, as any filter ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/capture_digest.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

constexpr const char* kNotInThisBuild = "this build has no";

// Whether the process is inside the system call `number` now, sleeping there.
bool blockedIn(pid_t pid, long number) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  in >> first;
  return first == std::to_string(number);
}

// Whether the pipe whose reading end is `fd` holds what the program wrote.
bool pipeHolds(int fd) {
  int queued = 0;
  return ::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0;
}

struct BlockedCase {
  const char* label;
  std::vector<std::string> arguments;  // the output's name is added last; "-": stdout
  const char* fileName;                // a FIFO made in the folder, or nullptr for "-"
  bool fifoReader;     // the test opens the FIFO's other end (and, like the pipe, never reads it)
  long syscallNumber;  // where the program is then blocked
  int signal;
  // What the one line says is left: the reader of a pipe or FIFO already holds part of the
  // output, which nothing can take back; one that never came has nothing.
  const char* left;
};

constexpr const char* kIncomplete = "what was written is incomplete";
constexpr const char* kNothing = "nothing was written";

const BlockedCase kBlockedCases[] = {
    {"capture_into_a_full_pipe_sigint",
     {"--capture"},
     nullptr,
     true,
     SYS_write,
     SIGINT,
     kIncomplete},
    {"capture_into_a_full_pipe_sigterm",
     {"--capture"},
     nullptr,
     true,
     SYS_write,
     SIGTERM,
     kIncomplete},
    {"video_into_a_full_fifo_sigterm",
     {"--record"},
     "show.mkv",
     true,
     SYS_write,
     SIGTERM,
     kIncomplete},
    {"gif_into_a_full_fifo_sigint", {"--record"}, "show.gif", true, SYS_write, SIGINT, kIncomplete},
    {"webm_into_a_full_fifo_sighup",
     {"--scale", "1", "--record"},
     "show.webm",
     true,
     SYS_write,
     SIGHUP,
     kIncomplete},
    {"raw_gif_of_a_scene_into_a_full_fifo_sigusr1",
     {"--raw", "--scene", "3", "--record"},
     "show.gif",
     true,
     SYS_write,
     SIGUSR1,
     kIncomplete},
    {"capture_waiting_for_a_fifo_reader_sigint",
     {"--capture"},
     "show.cap",
     false,
     SYS_openat,
     SIGINT,
     kNothing},
    {"video_waiting_for_a_fifo_reader_sigterm",
     {"--record"},
     "show.mkv",
     false,
     SYS_openat,
     SIGTERM,
     kNothing},
    {"gif_waiting_for_a_fifo_reader_sigint",
     {"--record"},
     "show.gif",
     false,
     SYS_openat,
     SIGINT,
     kNothing},
    {"screenshot_waiting_for_a_fifo_reader_sigint",
     {"--screenshot", "r100"},
     "shot.png",
     false,
     SYS_openat,
     SIGINT,
     kNothing},
    {"contact_sheet_waiting_for_a_fifo_reader_sigterm",
     {"--contact-sheet"},
     "sheet.png",
     false,
     SYS_openat,
     SIGTERM,
     kNothing},
};

void PrintTo(const BlockedCase& c, std::ostream* os) {
  *os << c.label;
}

class BlockedOnAPipe : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(BlockedOnAPipe, StopsOnTheSignalWithItsExitCode) {
  const auto& c = GetParam();
  if (!std::ifstream("/proc/self/syscall"))
    GTEST_SKIP() << "this system does not show a process's system call in /proc";
  TempDir dir;
  int readEnd = -1;
  int writeEnd = -1;
  std::string target = "-";
  if (c.fileName == nullptr) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    readEnd = fds[0];
    writeEnd = fds[1];
  } else {
    target = dir / c.fileName;
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    if (c.fifoReader) readEnd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  Launch launch = launchOf({programPath()});
  for (const auto& a : c.arguments) launch.argv.push_back(a);
  launch.argv.push_back(target);
  if (writeEnd >= 0) launch.stdoutFd = writeEnd;
  // A hang guard: a program that does not stop on the signal is killed long after it was sent.
  launch.watchdogSeconds = 120;
  bool sent = false;
  launch.whileRunning = [&](pid_t pid) {
    if (c.fifoReader && !pipeHolds(readEnd)) return false;
    if (!blockedIn(pid, c.syscallNumber)) return false;
    ::kill(pid, c.signal);
    sent = true;
    return true;
  };
  const Outcome o = run(launch);
  if (writeEnd >= 0) ::close(writeEnd);
  if (readEnd >= 0) ::close(readEnd);
  if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
  ASSERT_TRUE(sent) << "the program was never seen blocked: " << o.err;
  EXPECT_FALSE(o.killedByWatchdog) << "the signal did not stop the program: " << o.err;
  EXPECT_EQ(o.termSignal, 0) << o.err;
  EXPECT_EQ(o.exitCode, 128 + c.signal) << o.err;
  EXPECT_EQ(oneLineSaying(o, {"interrupted", target, c.left}), "");
  if (c.fileName != nullptr) {
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{c.fileName});
  }
}

INSTANTIATE_TEST_SUITE_P(EachWait, BlockedOnAPipe, ::testing::ValuesIn(kBlockedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A video into a FIFO whose reader takes everything, interrupted while it encodes: the reader
// already holds the first part of a video, and the line says it is incomplete (not that no file
// was left behind), for each kind that streams.
TEST(PipeOutput, AnInterruptedVideoSaysTheReaderHoldsAnIncompleteOne) {
  for (const char* name : {"show.mkv", "show.webm", "show.gif"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string target = dir / name;
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    const int readEnd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(readEnd, 0);
    Launch launch = launchOf({programPath(), "--record", target});
    if (std::string(name) == "show.webm")
      for (const char* a : {"--scale", "1"}) launch.argv.push_back(a);
    launch.watchdogSeconds = 120;
    std::uint64_t got = 0;
    bool sent = false;
    launch.whileRunning = [&](pid_t pid) {
      char buffer[1 << 16];
      for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;) got += std::uint64_t(n);
      if (!sent && got > 0) {
        ::kill(pid, SIGINT);
        sent = true;
      }
      return false;
    };
    const Outcome o = run(launch);
    ::close(readEnd);
    if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
    ASSERT_TRUE(sent) << o.err;
    EXPECT_EQ(o.exitCode, 128 + SIGINT) << o.err;
    EXPECT_EQ(oneLineSaying(o, {"recording " + target + " interrupted", kIncomplete}), "");
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{name});
  }
}

// A stdout in non-blocking mode, in a pipe of one page: every write meets a full pipe, and the
// program waits until it can go on.
TEST(PipeOutput, NonBlockingStdoutGetsTheWholeStream) {
  StreamDigest digest;
  Launch launch = launchOf({programPath(), "--capture", "-"});
  launch.nonBlockingStdout = true;
  launch.stdoutSink = [&](const char* d, std::size_t n) { digest.add(d, n); };
  const Outcome o = run(launch);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(firstDifference(realShowRecords(), digest), "");
}

// The kinds that are completed by going back into the file: the .mp4 (its index) and the
// animated PNG (its frame count).
struct GoesBackCase {
  const char* label;
  const char* fileName;
  std::vector<std::string> arguments;  // after the target
};

const GoesBackCase kGoesBackCases[] = {
    {"mp4", "show.mp4", {"--scale", "1"}},
    {"animated_png", "show.png", {"--raw"}},
};

void PrintTo(const GoesBackCase& c, std::ostream* os) {
  *os << c.label;
}

class GoesBackIntoTheFile : public ::testing::TestWithParam<GoesBackCase> {};

TEST_P(GoesBackIntoTheFile, IntoAFifoIsRefusedInOneLineOfOurOwn) {
  const auto& c = GetParam();
  TempDir dir;
  const std::string target = dir / c.fileName;
  ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
  // A reader is there, so that opening the FIFO cannot be what stops the program.
  const int reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Launch launch = launchOf({programPath(), "--record", target});
  for (const auto& a : c.arguments) launch.argv.push_back(a);
  const Outcome o = run(launch);
  std::vector<char> drained(1 << 16);
  while (::read(reader, drained.data(), drained.size()) > 0) {
  }
  ::close(reader);
  if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
  EXPECT_EQ(o.exitCode, 1) << o.err;
  EXPECT_EQ(
      oneLineSaying(o, {target, std::filesystem::path(c.fileName).extension().string(), ".mkv"}),
      "");
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{c.fileName});
}

INSTANTIATE_TEST_SUITE_P(EachKind, GoesBackIntoTheFile, ::testing::ValuesIn(kGoesBackCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The data folder is empty, so there are warnings to write into the broken stderr.
TEST(PipeOutput, StderrWithoutAReaderCostsOnlyTheWarnings) {
  TempDir dir;
  TempDir data;
  const std::string target = dir / "show.cap";
  Launch launch = launchOf({programPath(), "--data", data.path(), "--capture", target});
  launch.stderrReaderGone = true;
  const Outcome o = run(launch);
  ASSERT_EQ(o.termSignal, 0) << "ended by signal " << o.termSignal;
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"show.cap"});
  const StreamDigest digest = fileDigest(target);
  EXPECT_EQ(firstDifference(emptyTableRecords(), digest), "");
}

// The reader takes one record and goes: the program ends as a filter does, by SIGPIPE, quietly.
TEST(PipeOutput, StdoutWithoutAReaderEndsTheProgramQuietly) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  Launch launch = launchOf({programPath(), "--capture", "-"});
  launch.stdoutFd = fds[1];
  std::size_t taken = 0;
  launch.whileRunning = [&](pid_t) {
    std::vector<char> buffer(1 << 16);
    const ssize_t n = ::read(fds[0], buffer.data(), buffer.size());
    if (n > 0) taken += static_cast<std::size_t>(n);
    if (taken < kRecordBytes) return false;
    ::close(fds[0]);
    return true;
  };
  const Outcome o = run(launch);
  ::close(fds[1]);
  EXPECT_EQ(o.termSignal, SIGPIPE) << o.err;
  EXPECT_EQ(o.err, "");
}

}  // namespace
}  // namespace hardening
