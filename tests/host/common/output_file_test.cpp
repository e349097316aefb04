// Writing the show's output where it cannot be written, or being stopped part-way: one clear line
// on stderr, a non-zero exit code, and nothing left behind that looks like a finished file (no
// file at the target that was not there before, no temporary; a file that was there keeps its
// content). Every way of writing is checked: the capture stream, screenshots, the contact sheet
// and the video; a build without the export host skips those.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

#include "tests/support/capture_digest.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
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

// One way the program writes a file.
struct OutputMode {
  const char* label;
  const char* fileName;
  std::vector<std::string> (*arguments)(const std::string& target);
  bool saysWritten = false;  // a video or a picture says in one line what it wrote
  // A kind completed by going back into the file, which a device cannot take: refused there.
  bool needsAFile = false;
};

const OutputMode kOutputModes[] = {
    {"capture", "show.cap",
     [](const std::string& t) -> std::vector<std::string> {
       return {"--capture", t};
     }},
    {"screenshot", "shot.png",
     [](const std::string& t) -> std::vector<std::string> {
       return {"--screenshot", "r2000", t};
     },
     true},
    {"raw_screenshot", "shot.png",
     [](const std::string& t) -> std::vector<std::string> {
       return {"--screenshot", "r2000", t, "--raw"};
     },
     true},
    {"contact_sheet", "sheet.png",
     [](const std::string& t) -> std::vector<std::string> {
       return {"--contact-sheet", t};
     },
     true},
    {"video", "show.mkv",
     [](const std::string& t) -> std::vector<std::string> {
       return {"--record", t};
     },
     true},
    // The GIF is written by the program's own writer, the animated PNG by FFmpeg's muxer: each
    // goes through the same output file as the rest. A scene keeps them short.
    {"gif", "show.gif",
     [](const std::string& t) -> std::vector<std::string> {
       return {"--record", t, "--scene", "2"};
     },
     true},
    {"animated_png", "show.png",
     [](const std::string& t) -> std::vector<std::string> {
       return {"--record", t, "--raw", "--scene", "2"};
     },
     true, true},
};

Outcome runMode(const OutputMode& mode, const std::string& target) {
  Launch launch = launchOf({programPath()});
  for (auto& a : mode.arguments(target)) launch.argv.push_back(std::move(a));
  return run(launch);
}

constexpr const char* kNotInThisBuild = "this build has no";

void expectOneClearLine(const Outcome& o, const std::string& target, const std::string& says) {
  EXPECT_NE(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.termSignal, 0);
  const auto lines = o.errLines();
  ASSERT_EQ(lines.size(), 1U) << o.err;
  EXPECT_EQ(lines[0].rfind("intro: ", 0), 0U) << lines[0];
  EXPECT_NE(lines[0].find(target), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(says), std::string::npos) << lines[0];
}

// Fills a file system to the last byte, so that any further write fails.
void fillUp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::vector<char> block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

// Where a fault is set up: the directory (possibly a mount over it) and the target inside it.
struct FaultSite {
  std::string target;
  std::string says;                    // part of the one message
  std::vector<std::string> leftAfter;  // the directory's listing afterwards
  std::string oldFile;                 // a file that must keep kOldContent, if any
  std::string skip;                    // why the fault cannot be made here
  bool device = false;                 // the target is a device
};

FaultSite site(std::string target, std::string says, std::vector<std::string> leftAfter = {},
               std::string oldFile = {}) {
  return FaultSite{
      std::move(target), std::move(says), std::move(leftAfter), std::move(oldFile), {}, false};
}
FaultSite skipped(std::string why) {
  return FaultSite{{}, {}, {}, {}, std::move(why), false};
}

struct OutputFault {
  const char* label;
  std::function<FaultSite(const TempDir& dir, std::optional<Mount>& mount,
                          const std::string& fileName)>
      make;
};

const OutputFault kOutputFaults[] = {
    {"device_full",
     [](const TempDir& dir, std::optional<Mount>&, const std::string& name) {
       // A name with the right extension that leads to /dev/full: written in place, it fails
       // when the first bytes go out.
       if (::access("/dev/full", W_OK) != 0) return skipped("no writable /dev/full");
       EXPECT_EQ(::symlink("/dev/full", (dir / name).c_str()), 0);
       FaultSite s = site(dir / name, "No space left on device", {name});
       s.device = true;
       return s;
     }},
    {"target_is_a_directory",
     [](const TempDir& dir, std::optional<Mount>&, const std::string& name) {
       EXPECT_EQ(::mkdir((dir / name).c_str(), 0755), 0);
       return site(dir / name, "is a directory", {name});
     }},
    {"missing_folder",
     [](const TempDir& dir, std::optional<Mount>&, const std::string& name) {
       return site(dir / ("no/" + name), "No such file or directory");
     }},
    {"disk_full",
     [](const TempDir& dir, std::optional<Mount>& mount, const std::string& name) {
       mount.emplace(dir.path(), "size=256k");
       if (!mount->mounted()) return skipped("cannot mount a tmpfs: " + mount->why());
       writeFile(dir / name, kOldContent);
       fillUp(dir / "filler");
       std::vector<std::string> left = {"filler", name};
       std::sort(left.begin(), left.end());
       return site(dir / name, "No space left on device", left, dir / name);
     }},
    {"read_only_folder",
     [](const TempDir& dir, std::optional<Mount>& mount, const std::string& name) {
       if (::geteuid() == 0) {
         // Root writes into any folder whatever its permission bits: a read-only file system.
         mount.emplace(dir.path(), "ro,size=256k");
         if (!mount->mounted()) return skipped("cannot mount a read-only tmpfs: " + mount->why());
         return site(dir / name, "Read-only file system");
       }
       EXPECT_EQ(::chmod(dir.path().c_str(), 0555), 0);
       return site(dir / name, "Permission denied");
     }},
};

void PrintTo(const OutputMode& m, std::ostream* os) {
  *os << m.label;
}
void PrintTo(const OutputFault& f, std::ostream* os) {
  *os << f.label;
}

class OutputFaults : public ::testing::TestWithParam<std::tuple<OutputMode, OutputFault>> {};

TEST_P(OutputFaults, OneClearMessageAndNothingLeftThatLooksComplete) {
  const auto& [mode, fault] = GetParam();
  TempDir dir;
  std::optional<Mount> mount;
  const FaultSite where = fault.make(dir, mount, mode.fileName);
  if (!where.skip.empty()) {
    GTEST_SKIP() << where.skip;
  }
  const Outcome o = runMode(mode, where.target);
  if (o.err.find(kNotInThisBuild) != std::string::npos) {
    GTEST_SKIP() << o.err;
  }
  // A kind that needs a file is refused on a device before any work, in words of its own.
  expectOneClearLine(o, where.target,
                     mode.needsAFile && where.device ? "must go to a file" : where.says);
  EXPECT_EQ(listDir(dir.path()), where.leftAfter);
  if (!where.oldFile.empty()) {
    EXPECT_EQ(readFile(where.oldFile), kOldContent);
  }
}

INSTANTIATE_TEST_SUITE_P(EachOutputEachFault, OutputFaults,
                         ::testing::Combine(::testing::ValuesIn(kOutputModes),
                                            ::testing::ValuesIn(kOutputFaults)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) + "_" +
                                  std::get<1>(info.param).label;
                         });

// The control for the checks above: where the output can be written, the target is all that is
// left, it replaces what was there, and a capture holds the whole show.
class WritableOutput : public ::testing::TestWithParam<OutputMode> {};

TEST_P(WritableOutput, TargetIsAllThatIsLeft) {
  const auto& mode = GetParam();
  TempDir dir;
  const std::string target = dir / mode.fileName;
  writeFile(target, kOldContent);
  const Outcome o = runMode(mode, target);
  if (o.err.find(kNotInThisBuild) != std::string::npos) {
    GTEST_SKIP() << o.err;
  }
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // A video or a picture says in one line what it wrote; the picture stream says nothing.
  if (mode.saysWritten) {
    ASSERT_EQ(o.errLines().size(), 1U) << o.err;
    EXPECT_EQ(o.errLines()[0].rfind("intro: wrote " + target + ": ", 0), 0U) << o.err;
  } else {
    EXPECT_EQ(o.err, "");
  }
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{mode.fileName});
  // The file's start is enough to tell it from the old content (a capture is 274 MB).
  EXPECT_NE(readFileStart(target, kOldContent.size() + 1), kOldContent);
  if (std::string_view(mode.label) == "capture") {
    EXPECT_EQ(std::filesystem::file_size(target), kShowBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(EachOutput, WritableOutput, ::testing::ValuesIn(kOutputModes),
                         [](const auto& info) { return std::string(info.param.label); });

struct Interruption {
  const char* label;
  const OutputMode* mode;
  int signal;
  bool targetExisted;
};

void PrintTo(const Interruption& c, std::ostream* os) {
  *os << c.label;
}

class InterruptedOutput : public ::testing::TestWithParam<Interruption> {};

TEST_P(InterruptedOutput, StopsRemovesItsTemporaryAndSaysSo) {
  const auto& c = GetParam();
  TempDir dir;
  const std::string name = c.mode->fileName;
  const std::string target = dir / name;
  if (c.targetExisted) writeFile(target, kOldContent);
  bool sent = false;
  Launch launch = launchOf({programPath()});
  for (auto& a : c.mode->arguments(target)) launch.argv.push_back(std::move(a));
  // The signal goes as soon as output reaches the temporary: the work is under way.
  launch.whileRunning = [&](pid_t pid) {
    if (temporaryBytes(pid, dir.path(), name) <= 0) return false;
    ::kill(pid, c.signal);
    sent = true;
    return true;
  };
  const Outcome o = run(launch);
  if (o.err.find(kNotInThisBuild) != std::string::npos) {
    GTEST_SKIP() << o.err;
  }
  ASSERT_TRUE(sent) << "no temporary with output was seen while the program ran: " << o.err;
  EXPECT_EQ(o.termSignal, 0) << "the signal killed the program instead of stopping it";
  EXPECT_EQ(o.exitCode, 128 + c.signal) << o.err;
  const auto lines = o.errLines();
  ASSERT_EQ(lines.size(), 1U) << o.err;
  EXPECT_NE(lines[0].find("interrupted"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(target), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("no file was left behind"), std::string::npos) << lines[0];
  if (c.targetExisted) {
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{name});
    EXPECT_EQ(readFile(target), kOldContent);
  } else {
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
  }
}

const OutputMode& kCapture = kOutputModes[0];
const OutputMode& kVideo = kOutputModes[4];
// The whole show, long enough for the signal to come while the work is under way.
const OutputMode kGif = {"gif", "show.gif", [](const std::string& t) -> std::vector<std::string> {
                           return {"--record", t};
                         }};
const OutputMode kAnimatedPng = {"animated_png", "show.png",
                                 [](const std::string& t) -> std::vector<std::string> {
                                   return {"--record", t, "--raw"};
                                 }};

INSTANTIATE_TEST_SUITE_P(
    BySignal, InterruptedOutput,
    ::testing::Values(Interruption{"capture_sigint", &kCapture, SIGINT, false},
                      Interruption{"capture_sigterm", &kCapture, SIGTERM, false},
                      Interruption{"capture_sigint_over_old_file", &kCapture, SIGINT, true},
                      Interruption{"capture_sigterm_over_old_file", &kCapture, SIGTERM, true},
                      Interruption{"video_sigint", &kVideo, SIGINT, false},
                      Interruption{"video_sigterm_over_old_file", &kVideo, SIGTERM, true},
                      // Every other signal that ends a program unless it is caught.
                      Interruption{"capture_sighup", &kCapture, SIGHUP, false},
                      Interruption{"capture_sigquit", &kCapture, SIGQUIT, false},
                      Interruption{"capture_sigusr1", &kCapture, SIGUSR1, false},
                      Interruption{"capture_sigusr2_over_old_file", &kCapture, SIGUSR2, true},
                      Interruption{"capture_sigalrm", &kCapture, SIGALRM, false},
                      Interruption{"capture_sigvtalrm", &kCapture, SIGVTALRM, false},
                      Interruption{"capture_sigprof", &kCapture, SIGPROF, false},
                      Interruption{"capture_sigxcpu", &kCapture, SIGXCPU, false},
                      Interruption{"capture_sigxfsz", &kCapture, SIGXFSZ, false},
                      Interruption{"capture_sigpipe", &kCapture, SIGPIPE, false},
                      Interruption{"capture_sigpoll", &kCapture, SIGPOLL, false},
                      Interruption{"capture_sigpwr", &kCapture, SIGPWR, false},
                      Interruption{"video_sighup_over_old_file", &kVideo, SIGHUP, true},
                      Interruption{"video_sigusr1", &kVideo, SIGUSR1, false},
                      Interruption{"video_sigalrm", &kVideo, SIGALRM, false},
                      Interruption{"video_sigxfsz", &kVideo, SIGXFSZ, false},
                      Interruption{"gif_sigint", &kGif, SIGINT, false},
                      Interruption{"gif_sigterm_over_old_file", &kGif, SIGTERM, true},
                      Interruption{"animated_png_sigint", &kAnimatedPng, SIGINT, false},
                      Interruption{"animated_png_sighup_over_old_file", &kAnimatedPng, SIGHUP,
                                   true}),
    [](const auto& info) { return std::string(info.param.label); });

// A signal the program was started with ignored (a shell starts a background job with SIGINT and
// SIGQUIT ignored; nohup ignores SIGHUP) stays ignored: the capture goes on to its end.
class IgnoredAtStart : public ::testing::TestWithParam<int> {};

TEST_P(IgnoredAtStart, StaysIgnored) {
  const int signal = GetParam();
  TempDir dir;
  const std::string target = dir / "show.cap";
  Launch launch = launchOf({programPath(), "--capture", target});
  launch.ignoredSignals = {signal};
  bool sent = false;
  launch.whileRunning = [&](pid_t pid) {
    if (temporaryBytes(pid, dir.path(), "show.cap") <= 0) return false;
    ::kill(pid, signal);
    sent = true;
    return true;
  };
  const Outcome o = run(launch);
  ASSERT_TRUE(sent) << "no temporary with output was seen while the program ran: " << o.err;
  EXPECT_EQ(o.termSignal, 0) << o.err;
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{"show.cap"});
  EXPECT_EQ(std::filesystem::file_size(target), kShowBytes);
}

INSTANTIATE_TEST_SUITE_P(BySignal, IgnoredAtStart, ::testing::Values(SIGINT, SIGQUIT, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

// Stopped while writing to a pipe: nothing can be taken back, so the message says that what was
// written is incomplete, and the stream holds less than the whole show.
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

// Recording with a limit on the threads a user may have: wherever the limit falls (before the
// first encoding thread, between two, inside an encoder), the program ends with one error that
// names the target, or with a complete video where the limit left enough; never with an abort,
// and never leaving a temporary behind. The limit counts every process of the user, so the
// program runs as "nobody", who has none (root is not held to the limit at all).
class ThreadLimit : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(ThreadLimit, EndsWithOneErrorOrAWholeVideoNeverAnAbort) {
  const auto [extension, threads] = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as \"nobody\"";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "there is no user \"nobody\"";
  Launch probe = launchOf({programPath(), "--version"});
  probe.uid = nobody->pw_uid;
  probe.gid = nobody->pw_gid;
  if (run(probe).exitCode != 0) GTEST_SKIP() << "the user \"nobody\" cannot run " << programPath();
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string target = dir / (std::string("show.") + extension);
  Launch launch = launchOf({programPath(), "--record", target, "--scale", "1"});
  launch.uid = nobody->pw_uid;
  launch.gid = nobody->pw_gid;
  launch.limits = {{RLIMIT_NPROC, static_cast<rlim_t>(threads)}};
  // In a sanitizer build the leak check at exit runs on a thread of its own, which the limit
  // refuses (it then ends the program with SIGABRT); leaks are checked by every other test.
  const char* asan = std::getenv("ASAN_OPTIONS");
  launch.environment = {{"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}};
  const Outcome o = run(launch);
  ASSERT_EQ(o.termSignal, 0) << "ended by signal " << o.termSignal << ": " << o.err;
  if (o.exitCode == 0) {
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{std::string("show.") + extension});
    return;
  }
  EXPECT_EQ(o.exitCode, 1) << o.err;
  ASSERT_FALSE(o.errLines().empty());
  EXPECT_EQ(o.errLines().back().rfind("intro: cannot record to " + target + ": ", 0), 0U) << o.err;
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{}) << o.err;
}

INSTANTIATE_TEST_SUITE_P(EachVideoKind, ThreadLimit,
                         ::testing::Combine(::testing::Values("mp4", "webm"),
                                            ::testing::Values(1, 2, 4, 6, 8, 12)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "_threads";
                         });

// Writing into an existing file that keeps its inode (it has another hard link, or attributes
// a new file would not get) on a disk with room for the new output's temporary but not for a
// second copy of it: the room is reserved before anything of the old content is changed, so the
// program fails in one line that says the file is unchanged, and both names still hold the old
// content; nothing else is left. The disk is a tmpfs sized from the output's length (root only).
struct KeptInode {
  const char* label;
  void (*keep)(const std::string& target, const std::string& dir);
  std::vector<std::string> leftAfter;  // besides the target
};

const KeptInode kKeptInodes[] = {
    {"hard_link",
     [](const std::string& target, const std::string& dir) {
       ASSERT_EQ(::link(target.c_str(), (dir + "/other").c_str()), 0);
     },
     {"other"}},
    {"user_attribute",
     [](const std::string& target, const std::string&) {
       if (::setxattr(target.c_str(), "user.note", "kept", 4, 0) != 0)
         GTEST_SKIP() << "this tmpfs takes no user attributes: " << std::strerror(errno);
     },
     {}},
};

void PrintTo(const KeptInode& c, std::ostream* os) {
  *os << c.label;
}

class NearlyFullDisk : public ::testing::TestWithParam<std::tuple<OutputMode, KeptInode>> {};

TEST_P(NearlyFullDisk, LeavesTheOldFileAsItWas) {
  const auto& [mode, inode] = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs";
  // The output's length, from a run on the ordinary disk.
  TempDir sizing;
  const Outcome first = runMode(mode, sizing / mode.fileName);
  if (first.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << first.err;
  ASSERT_EQ(first.exitCode, 0) << first.err;
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(sizing / mode.fileName, ec);
  ASSERT_FALSE(ec);
  const std::uintmax_t pages = (bytes + 4095) / 4096;
  if (pages < 4) GTEST_SKIP() << "the output is too small to fill a disk with: " << bytes;
  // Room for the old file, the whole temporary and half of it again.
  TempDir dir;
  Mount disk(dir.path(), "size=" + std::to_string(4096 * (1 + pages + pages / 2)));
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.why();
  const std::string target = dir / mode.fileName;
  writeFile(target, kOldContent);
  inode.keep(target, dir.path());
  if (::testing::Test::IsSkipped()) return;
  const Outcome o = runMode(mode, target);
  expectOneClearLine(o, target, "No space left on device");
  EXPECT_NE(o.err.find("is unchanged"), std::string::npos) << o.err;
  EXPECT_EQ(readFile(target), kOldContent);
  std::vector<std::string> left = inode.leftAfter;
  left.push_back(mode.fileName);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(listDir(dir.path()), left);
  for (const auto& name : inode.leftAfter) EXPECT_EQ(readFile(dir / name), kOldContent);
}

// The capture's 274 MB would need a tmpfs of 411 MB; the other outputs show the same rule.
std::vector<OutputMode> smallOutputs() {
  std::vector<OutputMode> modes;
  for (const auto& m : kOutputModes)
    if (std::string(m.label) != "capture") modes.push_back(m);
  return modes;
}

INSTANTIATE_TEST_SUITE_P(EachOutputEachKeptInode, NearlyFullDisk,
                         ::testing::Combine(::testing::ValuesIn(smallOutputs()),
                                            ::testing::ValuesIn(kKeptInodes)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).label) + "_" +
                                  std::get<1>(info.param).label;
                         });

// Killed (SIGKILL, the out-of-memory killer, a power cut: nothing the program can catch) while its
// temporary holds output: nothing of it is left, since the temporary has no name until it is
// complete; a file that was there keeps its content and its other names.
struct Killed {
  const char* label;
  const OutputMode* mode;
  const char* before;  // "": no file there; "file"; "hard_link": a file with another name
};

void PrintTo(const Killed& c, std::ostream* os) {
  *os << c.label;
}

class KilledOutput : public ::testing::TestWithParam<Killed> {};

TEST_P(KilledOutput, LeavesNoTemporary) {
  const auto& c = GetParam();
  TempDir dir;
  const std::string name = c.mode->fileName;
  const std::string target = dir / name;
  std::vector<std::string> left;
  if (std::string(c.before) != "") {
    writeFile(target, kOldContent);
    left.push_back(name);
  }
  if (std::string(c.before) == "hard_link") {
    ASSERT_EQ(::link(target.c_str(), (dir / "other").c_str()), 0);
    left.push_back("other");
  }
  std::sort(left.begin(), left.end());
  bool sent = false;
  Launch launch = launchOf({programPath()});
  for (auto& a : c.mode->arguments(target)) launch.argv.push_back(std::move(a));
  launch.whileRunning = [&](pid_t pid) {
    if (temporaryBytes(pid, dir.path(), name) <= 0) return false;
    ::kill(pid, SIGKILL);
    sent = true;
    return true;
  };
  const Outcome o = run(launch);
  if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
  ASSERT_TRUE(sent) << "no temporary with output was seen while the program ran: " << o.err;
  EXPECT_EQ(o.termSignal, SIGKILL) << o.err;
  EXPECT_EQ(listDir(dir.path()), left);
  for (const auto& n : left) EXPECT_EQ(readFile(dir / n), kOldContent) << n;
}

const OutputMode& modeNamed(const char* label) {
  for (const auto& m : kOutputModes)
    if (std::string(m.label) == label) return m;
  std::abort();
}

INSTANTIATE_TEST_SUITE_P(
    EachLongOutput, KilledOutput,
    ::testing::Values(Killed{"capture_new", &modeNamed("capture"), ""},
                      Killed{"capture_over_a_file", &modeNamed("capture"), "file"},
                      Killed{"capture_into_a_hard_link", &modeNamed("capture"), "hard_link"},
                      Killed{"video_new", &modeNamed("video"), ""},
                      Killed{"video_over_a_file", &modeNamed("video"), "file"},
                      Killed{"gif_new", &modeNamed("gif"), ""},
                      Killed{"animated_png_into_a_hard_link", &modeNamed("animated_png"),
                             "hard_link"}),
    [](const auto& info) { return std::string(info.param.label); });

// A named temporary that an earlier run left beside the target (killed on a file system without
// unnamed files, or kept because copying it into the file failed, which that run said): a run that
// writes the same name says so in a warning line that names it, and leaves it, since it may be
// the only copy of an output. One that another running program holds (locked) is not named; nor
// anything else.
struct Leftover {
  const char* label;
  std::vector<std::string> names;  // made beside "shot.png" before the run
  bool lockedByAWriter;            // the first is held as a running writer holds its temporary
  std::vector<std::string> named;  // the warnings name these
};

const Leftover kLeftovers[] = {
    {"one_stale_temporary", {".shot.png.part-Ab3dE9"}, false, {".shot.png.part-Ab3dE9"}},
    {"two_stale_temporaries",
     {".shot.png.part-Ab3dE9", ".shot.png.part-zzzzzz"},
     false,
     {".shot.png.part-Ab3dE9", ".shot.png.part-zzzzzz"}},
    {"one_being_written", {".shot.png.part-Ab3dE9"}, true, {}},
    {"another_files_temporary", {".other.png.part-Ab3dE9"}, false, {}},
    {"not_a_temporarys_name",
     {".shot.png.part-Ab3dE", ".shot.png.part-Ab3dE9x", "shot.png.part-Ab3dE9"},
     false,
     {}},
};

void PrintTo(const Leftover& c, std::ostream* os) {
  *os << c.label;
}

class StaleTemporary : public ::testing::TestWithParam<Leftover> {};

TEST_P(StaleTemporary, IsNamedAndKept) {
  const auto& c = GetParam();
  TempDir dir;
  for (const auto& n : c.names) writeFile(dir / n, kOldContent);
  int locked = -1;
  if (c.lockedByAWriter) {
    locked = ::open((dir / c.names[0]).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(locked, LOCK_EX | LOCK_NB), 0);
  }
  const std::string target = dir / "shot.png";
  const Outcome o = run(launchOf({programPath(), "--screenshot", "5", target}));
  if (locked >= 0) ::close(locked);
  if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // The warnings come first; the last line is the screenshot's own summary.
  auto lines = o.errLines();
  ASSERT_FALSE(lines.empty()) << o.err;
  EXPECT_EQ(lines.back().rfind("intro: wrote ", 0), 0U) << o.err;
  lines.pop_back();
  ASSERT_EQ(lines.size(), c.named.size()) << o.err;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("intro: warning: ", 0), 0U) << lines[i];
    EXPECT_NE(lines[i].find(dir / c.named[i]), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(target), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("remove it"), std::string::npos) << lines[i];
  }
  std::vector<std::string> left = c.names;
  left.push_back("shot.png");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(listDir(dir.path()), left);
  for (const auto& n : c.names) EXPECT_EQ(readFile(dir / n), kOldContent) << n;
}

INSTANTIATE_TEST_SUITE_P(EachLeftover, StaleTemporary, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.label); });

// Where a temporary cannot be unnamed (here: a run without /proc, in a private mount namespace,
// which cannot give an unnamed file its name), it is a named one, locked while it is written: a
// second run that writes the same name meanwhile does not name it, since it is in use; killed, it
// stays, and the next run names it in a warning and keeps it.
TEST(NamedTemporary, IsNamedByALaterRunOnlyOnceNoRunHoldsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, for a private mount namespace";
  const Outcome probe = run(launchOf({"/usr/bin/unshare", "-m", "/bin/true"}));
  if (probe.exitCode != 0) GTEST_SKIP() << "cannot make a private mount namespace: " << probe.err;
  TempDir dir;
  const std::string target = dir / "show.cap";
  ChildProcess first(launchOf({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                               "mount -t tmpfs intro-test /proc && exec \"$0\" --capture \"$1\"",
                               programPath(), target}));
  std::string temporary;
  for (int i = 0; i < 60000 && temporary.empty(); ++i) {
    for (const auto& entry : listDir(dir.path())) {
      std::error_code ec;
      if (entry.rfind(".show.cap.part-", 0) == 0 &&
          std::filesystem::file_size(dir / entry, ec) > 0 && !ec)
        temporary = entry;
    }
    if (temporary.empty() && !first.readSome(1)) break;
  }
  ASSERT_FALSE(temporary.empty()) << "no named temporary was seen: " << first.err;
  first.signal(SIGSTOP);
  // In use: not named.
  const Outcome second = run(launchOf({programPath(), "--capture", target}));
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.err, "");
  first.signal(SIGKILL);
  EXPECT_EQ(first.waitExit(60000), 128 + SIGKILL) << first.err;
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{temporary, "show.cap"}));
  // Left by a run that is gone: named, and kept.
  const Outcome third = run(launchOf({programPath(), "--capture", target}));
  EXPECT_EQ(third.exitCode, 0) << third.err;
  EXPECT_EQ(oneLineSaying(third, {"warning", dir / temporary, target, "remove it"}), "");
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{temporary, "show.cap"}));
  EXPECT_EQ(std::filesystem::file_size(target), kShowBytes);
}

}  // namespace
}  // namespace hardening
