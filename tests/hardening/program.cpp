/*
 * Starts the program under test as a child process in a prepared environment and collects what it
 * wrote and how it ended; the rest is small helpers for temporary folders, files and messages. The
 * child's settings are applied between fork and exec, so the test process itself keeps its own.
 * The parent then loops over both output pipes, the caller's watch function and a deadline until
 * the child has been reaped. Setup failures in the child appear as exit codes 124 to 127, those in
 * the parent as exceptions.
 */
#include "program.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace hardening {

// A final newline does not add an empty line, but an empty line in the middle is kept. Text
// without a closing newline still counts as a line.
std::vector<std::string> Outcome::errLines() const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    const auto end = err.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(err.substr(start));
      break;
    }
    lines.push_back(err.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

Outcome run(const Launch& launch) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies that dup2 puts on
  // the standard descriptors do not inherit the flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  // execv wants a null-terminated array of mutable pointers. They point into launch.argv, which
  // outlives the call.
  std::vector<char*> args;
  for (const auto& a : launch.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // From here to execv the child leaves only through _exit, so it neither runs the test runner's
  // exit handlers nor flushes its copied output buffers.
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(launch.stdoutDescriptor >= 0 ? launch.stdoutDescriptor : outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    // With the pipe cut down to 4096 bytes it fills quickly, and a further write then fails with
    // EAGAIN instead of waiting for the reader.
    if (launch.nonBlockingStdout) {
      ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
      ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096);
    }
    // The test runner may have left these ignored or blocked; the program starts as from a shell.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // Comes after the resets above, which would undo it. An ignored signal stays ignored across
    // exec.
    for (const int sig : launch.ignoredSignals) ::signal(sig, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Done before the change of user, so the folder is entered with the test runner's rights.
    if (!launch.workingDir.empty() && ::chdir(launch.workingDir.c_str()) != 0) _exit(125);
    // Groups go first: once setuid has given up root, the process may no longer change them.
    if (launch.gid && (::setgroups(0, nullptr) != 0 || ::setgid(*launch.gid) != 0)) _exit(126);
    if (launch.uid && ::setuid(*launch.uid) != 0) _exit(126);
    for (const auto& [name, value] : launch.environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Runs after the assignments, so a name in both lists ends up unset.
    for (const auto& name : launch.unsetEnvironment) ::unsetenv(name.c_str());
    if (launch.umask) ::umask(*launch.umask);
    for (const auto& [resource, value] : launch.limits) {
      // Soft and hard limit are equal, so an unprivileged program cannot raise its limit again.
      const rlimit limit{value, value};
      if (::setrlimit(resource, &limit) != 0) _exit(124);
    }
    // Only the three standard descriptors go to the program: one that the test runner left open
    // would count against a descriptor limit.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    // Last step before exec, since the list may name a standard descriptor that the steps above
    // still needed.
    for (const int fd : launch.closedDescriptors) ::close(fd);
    ::execv(args[0], args.data());
    _exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  Outcome outcome;
  // A descriptor of the test's own takes the child's stdout: there is nothing to read here.
  if (launch.stdoutDescriptor >= 0) {
    ::close(outPipe[0]);
    outPipe[0] = -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(launch.watchdogSeconds);
  bool outOpen = outPipe[0] >= 0;
  bool errOpen = true;
  // With no reader left, the program's writes to stderr raise SIGPIPE or fail with EPIPE.
  if (launch.stderrReaderGone) {
    ::close(errPipe[0]);
    errPipe[0] = -1;
    errOpen = false;
  }
  bool watching = static_cast<bool>(launch.whileRunning);
  std::vector<char> buffer(1 << 16);
  int status = 0;
  rusage usage{};
  // Until the child has ended: its output is read as it comes, and once both pipes are closed
  // (or were never there) the watch and the watchdog go on until it exits.
  for (bool ended = false; !ended;) {
    // poll skips negative descriptors. Once both are -1 the call is just a pause of one
    // millisecond between looks at the child.
    pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                     {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    const int n = ::poll(fds, 2, 1);
    if (n < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    for (int i = 0; i < 2 && n > 0; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
      // Zero means that every write end is closed; a read error ends that stream in the same way.
      if (got <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
        continue;
      }
      if (i == 1) {
        outcome.err.append(buffer.data(), static_cast<std::size_t>(got));
      } else if (launch.stdoutSink) {
        launch.stdoutSink(buffer.data(), static_cast<std::size_t>(got));
      } else {
        outcome.out.append(buffer.data(), static_cast<std::size_t>(got));
      }
    }
    // Called on each turn until it returns true. The child is not reaped before the wait4 below,
    // so the pid still belongs to it even if it has already exited.
    if (watching && launch.whileRunning(pid)) watching = false;
    // The flag makes the kill happen once. The loop then goes on, to drain the pipes and fetch the
    // exit status.
    if (std::chrono::steady_clock::now() > deadline && !outcome.killedByWatchdog) {
      outcome.killedByWatchdog = true;
      ::kill(pid, SIGKILL);
    }
    // Waits for both pipes to close first, so output still in them when the child exits is not
    // lost.
    if (!outOpen && !errOpen) ended = ::wait4(pid, &status, WNOHANG, &usage) == pid;
  }
  if (outPipe[0] >= 0) ::close(outPipe[0]);
  if (errPipe[0] >= 0) ::close(errPipe[0]);
  // Only one of the two applies: a child ended by a signal has no exit code, and the field keeps
  // its initial value.
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.termSignal = WTERMSIG(status);
  outcome.maxRssKiB = usage.ru_maxrss;
  return outcome;
}

// Returns an empty string when stderr holds exactly one line with the program's prefix and all the
// pieces, otherwise a text saying what is wrong, ready for a failed expectation.
std::string oneLineSaying(const Outcome& o, const std::vector<std::string>& pieces) {
  const auto lines = o.errLines();
  if (lines.size() != 1) return std::to_string(lines.size()) + " lines on stderr: " + o.err;
  if (lines[0].rfind("intro: ", 0) != 0)
    return "the line does not start with \"intro: \": " + o.err;
  for (const auto& piece : pieces)
    if (lines[0].find(piece) == std::string::npos)
      return "the line does not say \"" + piece + "\": " + o.err;
  return {};
}

// A non-empty environment variable replaces the path built into the tests; an empty one counts as
// not set.
std::string programPath() {
  const char* other = std::getenv("INTRO_TEST_PROGRAM");
  return other != nullptr && *other != '\0' ? other : INTRO_PROGRAM;
}
std::string sourceDir() {
  return INTRO_SOURCE_DIR;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X characters in place, so the string holds the real path
  // afterwards.
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/intro-hardening-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

// Errors go into ec instead of being thrown, as an exception leaving a destructor would end the
// test run.
TempDir::~TempDir() {
  std::error_code ec;
  // Permissions a test took away would stop the removal.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Rights are restored before the iterator steps into the folder, so its contents can be
    // reached. Links are left out because permissions would follow them to a target outside the
    // tree.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The iterator visits only what lies below the folder, so the folder itself is handled
  // separately.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// Throws if the file cannot be opened, so a missing file is not mistaken for an empty one.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Sorted, because readdir promises no order and the tests compare whole lists. Hidden names are
// included, so a leftover temporary starting with a dot is seen. A folder that cannot be opened
// gives an empty list, just like an empty one.
std::vector<std::string> listDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace hardening
