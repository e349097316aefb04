// `intro --check-flashes` as a user runs it: as made, the show fails in the title card and only
// there; with reduced flashing it passes. The lines name the seconds, the scenes and the counts,
// and where most of the picture alternates at every retrace: as made the whole title card, reduced
// nowhere. The exit code tells a check that fails (3) from one that could not be made or reported
// (1), and a signal stops the check as it stops every long run (128 + N).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace {

using namespace ::testing_support;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct SecondLine {
  int second = 0;
  std::string scene, general, red, verdict;
};

// The per-second lines of the report ("  1-2 s     Title card   35 (99%)   0   fail").
std::vector<SecondLine> secondLines(const std::string& out) {
  static const std::regex kLine(
      R"(^  (\d+)-\d+ s +(.+?) {2,}(\S+(?: \(\d+%\))?) +(\S+(?: \(\d+%\))?) +(fail|warn)$)");
  std::vector<SecondLine> found;
  for (const std::string& l : lines(out)) {
    std::smatch m;
    if (std::regex_match(l, m, kLine)) found.push_back({std::stoi(m[1]), m[2], m[3], m[4], m[5]});
  }
  return found;
}

// The lines that tell where most of the picture alternates at every retrace.
std::vector<std::string> alternationLines(const std::string& out) {
  std::vector<std::string> found;
  for (const std::string& l : lines(out))
    if (l.find("alternate") != std::string::npos) found.push_back(l);
  return found;
}

TEST(FlashCheck, AsMadeTheShowFailsInTheTitleCardAndOnlyThere) {
  const Outcome o =
      run(launchOf({programPath(), "--check-flashes", "--data", sourceDir() + "/data"}));
  EXPECT_EQ(o.exitCode, 3) << o.out << o.err;
  EXPECT_EQ(o.err, "");
  const std::vector<SecondLine> seconds = secondLines(o.out);
  std::vector<int> failing;
  for (const SecondLine& s : seconds) {
    if (s.verdict != "fail") continue;
    failing.push_back(s.second);
    EXPECT_EQ(s.scene, "Title card") << "second " << s.second;
  }
  EXPECT_EQ(failing, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << o.out;
  // The strobe: every retrace a full reversal, 35 flashes a second, red none.
  ASSERT_GE(seconds.size(), 3u) << o.out;
  EXPECT_EQ(seconds[2].general, "35 (100%)");
  EXPECT_EQ(seconds[2].red, "0");
  // The whole title card alternates, the fades too (below the threshold of a flash), split only
  // where a fade turns into the strobe.
  EXPECT_EQ(alternationLines(o.out),
            (std::vector<std::string>{
                "intro: most of the picture alternates at every retrace, flash or not, in "
                "retraces 3 to 126 (Title card, 1.77 s)",
                "intro: most of the picture alternates at every retrace, flash or not, in "
                "retraces 129 to 382 (Title card, 3.63 s)",
                "intro: most of the picture alternates at every retrace, flash or not, in "
                "retraces 385 to 509 (Title card, 1.79 s)"}))
      << o.out;
  EXPECT_EQ(lines(o.out).back(),
            "intro: fails: 8 of 61 seconds have more than 2 flashes; 35 general flashes a second "
            "at most, in second 1 (Title card)");
}

TEST(FlashCheck, WithReducedFlashingTheShowPasses) {
  const Outcome o = run(launchOf({programPath(), "--check-flashes", "--flashing", "reduced",
                                  "--data", sourceDir() + "/data"}));
  EXPECT_EQ(o.exitCode, 0) << o.out << o.err;
  EXPECT_EQ(o.err, "");
  for (const SecondLine& s : secondLines(o.out)) {
    EXPECT_EQ(s.verdict, "warn") << o.out;
    EXPECT_NE(s.scene, "Title card") << o.out;
  }
  EXPECT_EQ(alternationLines(o.out),
            (std::vector<std::string>{
                "intro: nowhere does most of the picture alternate at every retrace"}))
      << o.out;
  EXPECT_EQ(lines(o.out).back().rfind("intro: passes: no second has more than 2 flashes", 0), 0u)
      << o.out;
}

// A report that cannot be written is exit code 1, whatever the verdict would have been: a script
// must not read "cannot write" as "fails", nor as "passes".
TEST(FlashCheck, AReportThatCannotBeWrittenIsExitCodeOneInEitherMode) {
  const struct {
    const char* label;
    const char* flashing;
    bool closed;  // stdout closed, or on a full device
  } cases[] = {
      // (A full check to a closed stdout and a reduced one to /dev/full are among the
      // closed-descriptor cases of the hardening tests.)
      {"fails, on /dev/full", "full", false},
      {"passes, stdout closed", "reduced", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Launch launch = launchOf({programPath(), "--check-flashes", "--flashing", c.flashing, "--data",
                              sourceDir() + "/data"});
    int full = -1;
    if (c.closed) {
      launch.closedDescriptors = {STDOUT_FILENO};
    } else {
      full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      ASSERT_GE(full, 0);
      launch.stdoutFd = full;
    }
    const Outcome o = run(launch);
    if (full >= 0) ::close(full);
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(oneLineSaying(o, {"cannot write the flash check's report to standard output"}), "");
  }
}

// Whether the process has a handler of its own for `sig` (the "SigCgt" mask of /proc/PID/status).
bool catches(pid_t pid, int sig) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1U) != 0;
  return false;
}

// Whether the process is inside the system call `number` now, sleeping there.
bool blockedIn(pid_t pid, long number) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  in >> first;
  return first == std::to_string(number);
}

struct SignalCase {
  const char* label;
  const char* flashing;
  int signal;
  bool whileWriting;  // sent while the report waits on a full pipe, or as soon as it is caught
};

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.label;
}

class FlashCheckSignal : public ::testing::TestWithParam<SignalCase> {};

// Standard output is a pipe that the test filled and never reads, so that the check cannot end
// before the signal comes: sent during the run (as soon as the program has its handlers), it stops
// the run; sent while the report waits on the pipe, it ends the wait. Either way no verdict, one
// line, exit code 128 + N.
TEST_P(FlashCheckSignal, StopsTheCheckWithTheSignalsExitCode) {
  const SignalCase& c = GetParam();
  if (!std::ifstream("/proc/self/syscall"))
    GTEST_SKIP() << "this system does not show a process's system call in /proc";
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  const int flags = ::fcntl(ends[1], F_GETFL);
  ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
  const std::string page(4096, 'x');
  while (::write(ends[1], page.data(), page.size()) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, flags);
  Launch launch = launchOf({programPath(), "--check-flashes", "--flashing", c.flashing, "--data",
                            sourceDir() + "/data"});
  launch.stdoutFd = ends[1];
  // A hang guard: a check that does not stop on the signal waits on the pipe until it is killed.
  launch.watchdogSeconds = 60;
  bool sent = false;
  launch.whileRunning = [&](pid_t pid) {
    if (!catches(pid, c.signal)) return false;
    if (c.whileWriting && !blockedIn(pid, SYS_write)) return false;
    ::kill(pid, c.signal);
    sent = true;
    return true;
  };
  const Outcome o = run(launch);
  ::close(ends[0]);
  ::close(ends[1]);
  ASSERT_TRUE(sent) << o.err;
  EXPECT_FALSE(o.killedByWatchdog) << "the signal did not stop the check: " << o.err;
  EXPECT_EQ(o.termSignal, 0) << o.err;
  EXPECT_EQ(o.exitCode, 128 + c.signal) << o.err;
  EXPECT_EQ(o.err, "intro: the flash check was interrupted; it gives no verdict\n");
}

const SignalCase kSignalCases[] = {
    {"sigint_during_the_run", "full", SIGINT, false},
    {"sigterm_during_the_run", "full", SIGTERM, false},
    {"sighup_during_the_run", "full", SIGHUP, false},
    {"sigterm_during_the_reduced_run", "reduced", SIGTERM, false},
    {"sigint_during_the_reduced_run", "reduced", SIGINT, false},
    {"sigint_while_the_report_waits", "full", SIGINT, true},
    {"sigterm_while_the_report_waits", "reduced", SIGTERM, true},
    {"sighup_while_the_report_waits", "full", SIGHUP, true},
};

INSTANTIATE_TEST_SUITE_P(EachSignal, FlashCheckSignal, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
