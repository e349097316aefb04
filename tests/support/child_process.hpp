// The tests' one way to start a program as a child process: its arguments, environment and
// working directory, what it prints, how it ends. Standard output and standard error are read
// through pipes and kept (stderr always; stdout unless a sink takes it in pieces as it arrives,
// so that a whole show never has to sit in memory), so a failing check can show what the child
// said. A child can be run to its end (`run`) or driven while it runs (`ChildProcess`).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

struct Outcome {
  int exitCode = -1;   // when it exited
  int termSignal = 0;  // when a signal ended it
  bool killedByWatchdog = false;
  std::string out;     // stdout, unless a sink took it
  std::string err;     // stderr
  long maxRssKiB = 0;  // the child's peak resident size

  // The lines of stderr, without their newlines.
  std::vector<std::string> errLines() const;
};

struct Launch {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // Receives stdout in pieces; without one, stdout is collected in Outcome::out.
  std::function<void(const char* data, std::size_t size)> stdoutSink;
  // Run as this user and group (for a root test run that needs permissions to count).
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
  // Called about every millisecond while `run` waits for the child, with its pid; used to send
  // a signal at a chosen moment. Returning true stops further calls.
  std::function<bool(pid_t)> whileRunning;
  // A hang guard, not a speed limit: `run` kills the child (and the test fails) only far past
  // any sensible run time.
  int watchdogSeconds = 600;
  // The child's working directory; empty: the test's own.
  std::string workingDir;
  // Resource limits set in the child before it starts (resource, soft and hard limit).
  std::vector<std::pair<int, rlim_t>> limits;
  // Environment variables set (or replaced) in the child, and variables taken out of it.
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<std::string> unsetEnvironment;
  // When set, the child's stderr is this descriptor (a terminal, say) instead of a pipe; the test
  // reads it itself.
  std::optional<int> stderrFd;
  // The child's stdout is this descriptor of the test's (a file, a FIFO) instead of a pipe that is
  // read here.
  std::optional<int> stdoutFd;
  // The pipe of the child's stdout does not block the child (O_NONBLOCK on its end) and holds
  // one page, so that the child's writes meet a full pipe again and again.
  bool nonBlockingStdout = false;
  // The test closes its end of the child's stderr pipe at once: whatever the child writes there
  // meets a pipe without a reader (EPIPE, SIGPIPE).
  bool stderrReaderGone = false;
  // The child's file-mode creation mask; unset: the test's own.
  std::optional<mode_t> umask;
  // Descriptors closed in the child before it starts (1: a closed stdout, as after ">&-"). Apart
  // from these, the child gets descriptors 0, 1 and 2 and no other, so that a descriptor limit
  // counts as the test sets it.
  std::vector<int> closedDescriptors;
  // Signals the child starts with ignored (as a shell starts a background job with SIGINT).
  std::vector<int> ignoredSignals;
};

inline Launch launchOf(std::vector<std::string> argv) {
  Launch l;
  l.argv = std::move(argv);
  return l;
}

// A started child. The destructor kills it if it is still running.
class ChildProcess {
 public:
  explicit ChildProcess(const Launch& launch);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void signal(int sig) const;
  // Reads what the child writes until `text` appears on its stdout or stderr; false when it has
  // not appeared within `timeoutMs` or the child closed both without it.
  bool waitFor(std::string_view text, int timeoutMs);
  // Reads until `text` has appeared `count` times on stdout; false when it has not within
  // `timeoutMs` or the child closed its output first.
  bool waitForCount(std::string_view text, int count, int timeoutMs);
  // Whether the child is still running (it is reaped when it has ended).
  bool running();
  // Waits for the end: the exit code, 128 + the signal that ended it, or -1 when it did not end
  // within `timeoutMs` (it is then killed).
  int waitExit(int timeoutMs);
  // Reads for at most `timeoutMs`; false once both pipes are closed.
  bool readSome(int timeoutMs);
  // The full outcome once the child has ended (after waitExit, or from `run`).
  const Outcome& outcome() const { return outcome_; }

  std::string out, err;  // what the child wrote so far (stdout only without a sink)

 private:
  friend Outcome run(const Launch& launch);
  void reap(int options);

  std::function<void(const char*, std::size_t)> stdoutSink_;
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool exited_ = false;
  Outcome outcome_;
};

// Runs the child to its end, calling `whileRunning` as it goes.
Outcome run(const Launch& launch);

// Empty when stderr is exactly one line that starts with "intro: " and holds every one of
// `pieces`; otherwise what is wrong with it.
std::string oneLineSaying(const Outcome& o, const std::vector<std::string>& pieces);

// The program under test and the repository, as the build set them; INTRO_TEST_PROGRAM names
// another build of the program to run the same tests against.
std::string programPath();
std::string sourceDir();

// A fresh directory that removes itself (and what is in it) at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<std::uint8_t> readFile(const std::string& path);
// At most the first `bytes` bytes of a file.
std::vector<std::uint8_t> readFileStart(const std::string& path, std::size_t bytes);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> listDir(const std::string& path);

// The bytes in the temporary the running program `pid` writes for the file `name` in `dir`: an
// unnamed one (O_TMPFILE) that it holds open in `dir`, or a named ".NAME.part-XXXXXX" there
// (a file system without unnamed files, or an older build); -1 while there is none.
std::int64_t temporaryBytes(pid_t pid, const std::string& dir, const std::string& name);

}  // namespace testing_support
