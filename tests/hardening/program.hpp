// Running the real program as a child process: its arguments, what it prints, how it ends. The
// capture stream on stdout is handed over in pieces as it arrives, so a whole show never has to
// sit in memory.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hardening {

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
  // Called about every millisecond while the child runs, with its pid; used to send a signal at
  // a chosen moment. Returning true stops further calls.
  std::function<bool(pid_t)> whileRunning;
  // A hang guard, not a speed limit: the child is killed (and the test fails) only far past any
  // sensible run time.
  int watchdogSeconds = 600;
  // The child's working directory; empty: the test's own.
  std::string workingDir;
  // Resource limits set in the child before it starts (resource, soft and hard limit).
  std::vector<std::pair<int, rlim_t>> limits;
  // Environment variables set (or replaced) in the child, and those taken out of it.
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<std::string> unsetEnvironment;
  // The child's file-mode creation mask; unset: the test's own.
  std::optional<mode_t> umask;
  // Descriptors closed in the child before it starts (1: a closed stdout, as after ">&-").
  std::vector<int> closedDescriptors;
  // Signals the child starts with ignored (as a shell starts a background job with SIGINT).
  std::vector<int> ignoredSignals;
  // The child's stdout is this descriptor of the test instead of a pipe that run() reads.
  int stdoutDescriptor = -1;
  // The pipe of the child's stdout does not block the child (O_NONBLOCK on its end) and holds
  // one page, so that the child's writes meet a full pipe again and again.
  bool nonBlockingStdout = false;
  // The test closes its end of the child's stderr pipe at once: whatever the child writes there
  // meets a pipe without a reader (EPIPE, SIGPIPE).
  bool stderrReaderGone = false;
};

inline Launch launchOf(std::vector<std::string> argv) {
  Launch l;
  l.argv = std::move(argv);
  return l;
}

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
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> listDir(const std::string& path);

}  // namespace hardening
