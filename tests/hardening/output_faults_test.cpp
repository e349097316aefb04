// Writing the picture stream where it cannot be written, or being stopped part-way: one clear
// line on stderr, a non-zero exit code, and nothing left behind that looks like a finished file
// (no file at the target that was not there before, no temporary; a file that was there keeps
// its content).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "capture_digest.hpp"
#include "program.hpp"

namespace hardening {
namespace {

const std::vector<std::uint8_t> kOldContent = {'o', 'l', 'd', '\n'};
constexpr std::uintmax_t kShowBytes = 4229ULL * kRecordBytes;

// A small file system mounted over a temporary directory while the test runs (root only).
class Mount {
 public:
  Mount(const std::string& where, const std::string& options) : where_(where) {
    const Outcome o =
        run(launchOf({"/bin/mount", "-t", "tmpfs", "-o", options, "intro-test", where}));
    mounted_ = o.exitCode == 0;
    why_ = o.err;
  }
  ~Mount() {
    if (mounted_) run(launchOf({"/bin/umount", where_}));
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::string where_;
  bool mounted_ = false;
  std::string why_;
};

Outcome capture(const std::string& target) {
  return run(launchOf({programPath(), "--capture", target}));
}

void expectOneClearLine(const Outcome& o, const std::string& target, const std::string& says) {
  EXPECT_NE(o.exitCode, 0);
  EXPECT_EQ(o.termSignal, 0);
  const auto lines = o.errLines();
  ASSERT_EQ(lines.size(), 1U) << o.err;
  EXPECT_EQ(lines[0].rfind("intro: ", 0), 0U) << lines[0];
  EXPECT_NE(lines[0].find(target), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(says), std::string::npos) << lines[0];
}

// The control for the checks below: a capture that can be written leaves exactly the target,
// complete, and replaces what was there.
TEST(CaptureOutput, FinishedCaptureLeavesOnlyTheCompleteTarget) {
  TempDir dir;
  const std::string target = dir / "show.cap";
  writeFile(target, kOldContent);
  const Outcome o = capture(target);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"show.cap"});
  EXPECT_EQ(std::filesystem::file_size(target), kShowBytes);
}

TEST(CaptureOutput, FullDeviceFailsWithNoSpaceLeft) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this system has no writable /dev/full";
  expectOneClearLine(capture("/dev/full"), "/dev/full", "No space left on device");
}

TEST(CaptureOutput, TargetThatIsADirectoryIsRefused) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "show.cap").c_str(), 0755), 0);
  expectOneClearLine(capture(dir / "show.cap"), dir / "show.cap", "is a directory");
  EXPECT_EQ(listDir(dir / "show.cap"), std::vector<std::string>{});
}

TEST(CaptureOutput, TargetInAMissingFolderIsRefused) {
  TempDir dir;
  expectOneClearLine(capture(dir / "no/show.cap"), dir / "no", "No such file or directory");
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
}

TEST(CaptureOutput, FullDiskLeavesNoTemporaryAndKeepsTheOldFile) {
  TempDir dir;
  const Mount small(dir.path(), "size=1m");
  if (!small.mounted())
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << small.why();
  const std::string target = dir / "show.cap";
  writeFile(target, kOldContent);
  expectOneClearLine(capture(target), target, "No space left on device");
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"show.cap"});
  EXPECT_EQ(readFile(target), kOldContent);
}

TEST(CaptureOutput, ReadOnlyFolderIsRefused) {
  TempDir dir;
  std::optional<Mount> readOnly;
  if (::geteuid() == 0) {
    // Root writes into any folder whatever its permission bits: use a read-only file system.
    readOnly.emplace(dir.path(), "ro,size=1m");
    if (!readOnly->mounted())
      GTEST_SKIP() << "running as root and cannot mount a read-only tmpfs: " << readOnly->why();
  } else {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  }
  const Outcome o = capture(dir / "show.cap");
  expectOneClearLine(o, dir / "show.cap", ::geteuid() == 0 ? "Read-only" : "Permission denied");
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
}

struct Interruption {
  const char* label;
  int signal;
  bool targetExisted;
};

void PrintTo(const Interruption& c, std::ostream* os) {
  *os << c.label;
}

class InterruptedCapture : public ::testing::TestWithParam<Interruption> {};

TEST_P(InterruptedCapture, StopsRemovesItsTemporaryAndSaysSo) {
  const auto& c = GetParam();
  TempDir dir;
  const std::string target = dir / "show.cap";
  if (c.targetExisted) writeFile(target, kOldContent);
  bool sent = false;
  Launch launch = launchOf({programPath(), "--capture", target});
  // The signal goes as soon as records reach the temporary: the show is under way.
  launch.whileRunning = [&](pid_t pid) {
    for (const auto& name : listDir(dir.path())) {
      std::error_code ec;
      if (name.rfind(".show.cap.part-", 0) == 0 && std::filesystem::file_size(dir / name, ec) > 0 &&
          !ec) {
        ::kill(pid, c.signal);
        sent = true;
        return true;
      }
    }
    return false;
  };
  const Outcome o = run(launch);
  ASSERT_TRUE(sent) << "no temporary with records was seen while the capture ran";
  EXPECT_EQ(o.termSignal, 0) << "the signal killed the program instead of stopping it";
  EXPECT_EQ(o.exitCode, 128 + c.signal) << o.err;
  const auto lines = o.errLines();
  ASSERT_EQ(lines.size(), 1U) << o.err;
  EXPECT_NE(lines[0].find("interrupted"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("no file was left behind"), std::string::npos) << lines[0];
  if (c.targetExisted) {
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"show.cap"});
    EXPECT_EQ(readFile(target), kOldContent);
  } else {
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(BySignal, InterruptedCapture,
                         ::testing::Values(Interruption{"sigint_new_target", SIGINT, false},
                                           Interruption{"sigterm_new_target", SIGTERM, false},
                                           Interruption{"sigint_over_old_file", SIGINT, true},
                                           Interruption{"sigterm_over_old_file", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Stopped while writing to a pipe: nothing can be taken back, so the message says that what was
// written is incomplete, and the stream ends on a record boundary or short of one; never a
// complete show.
TEST(CaptureOutput, InterruptedStreamSaysItIsIncomplete) {
  StreamDigest digest;
  bool sent = false;
  Launch launch = launchOf({programPath(), "--capture", "-"});
  launch.stdoutSink = [&](const char* d, std::size_t n) { digest.add(d, n); };
  launch.whileRunning = [&](pid_t pid) {
    if (digest.records().empty()) return false;
    ::kill(pid, SIGINT);
    sent = true;
    return true;
  };
  const Outcome o = run(launch);
  ASSERT_TRUE(sent);
  EXPECT_EQ(o.exitCode, 128 + SIGINT) << o.err;
  ASSERT_EQ(o.errLines().size(), 1U) << o.err;
  EXPECT_NE(o.err.find("incomplete"), std::string::npos) << o.err;
  EXPECT_LT(digest.records().size(), 4229U);
}

}  // namespace
}  // namespace hardening
