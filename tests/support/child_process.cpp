/*
 * Starts programs with fork and execv, gathers what they write through pipes and records how they
 * ended, with scratch directories and small file helpers alongside. The constructor prepares the
 * child and keeps the read ends, readSome moves bytes into out, err or the sink, and reap fills in
 * the exit status. waitExit alternates reading and reaping, because a child that meets a full pipe
 * blocks until someone reads. run drives the same two steps, first until the pipes close, then
 * until the child has ended. Once reap has set exited_, the pid may belong to another process and
 * must not be signalled.
 */
#include "tests/support/child_process.hpp"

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

namespace testing_support {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Outcome::errLines() const {
  // A newline ends a line rather than separating two: "a\nb\n" and "a\nb" both give two lines,
  // while "a\n\n" gives "a" and an empty one.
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

ChildProcess::ChildProcess(const Launch& launch) : stdoutSink_(launch.stdoutSink) {
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (!launch.stdoutFd && ::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (!launch.stderrFd && ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // These pointers borrow the strings of launch.argv, and execv finds the end of the list by the
  // null pointer.
  std::vector<char*> args;
  for (const auto& a : launch.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(launch.stdoutFd ? *launch.stdoutFd : outPipe[1], STDOUT_FILENO);
    ::dup2(launch.stderrFd ? *launch.stderrFd : errPipe[1], STDERR_FILENO);
    // The flag belongs to the pipe's write end alone, so the parent's reads are not affected by
    // it.
    if (launch.nonBlockingStdout) {
      ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
      ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096);
    }
    // The test runner may have left these ignored or blocked; the program starts as from a shell.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    // Comes after the defaults above so that this list wins; an ignored signal stays ignored
    // across execv.
    for (const int sig : launch.ignoredSignals) ::signal(sig, SIG_IGN);
    // The signal mask also survives execv, so it has to be emptied here.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Each failing step has its own exit code: 125 for the directory, 126 for the user or group,
    // 124 for a limit, 127 for execv. _exit leaves out the exit handlers and buffered output that
    // the child copied from the test runner.
    if (!launch.workingDir.empty() && ::chdir(launch.workingDir.c_str()) != 0) _exit(125);
    // Groups go first: after setuid to an ordinary user the process may no longer change them.
    if (launch.gid && (::setgroups(0, nullptr) != 0 || ::setgid(*launch.gid) != 0)) _exit(126);
    if (launch.uid && ::setuid(*launch.uid) != 0) _exit(126);
    // Removal precedes setting, so a name in both lists ends up set.
    for (const auto& name : launch.unsetEnvironment) ::unsetenv(name.c_str());
    for (const auto& [name, value] : launch.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (launch.umask) ::umask(*launch.umask);
    for (const auto& [resource, value] : launch.limits) {
      const rlimit limit{value, value};
      if (::setrlimit(resource, &limit) != 0) _exit(124);
    }
    // Only the three standard descriptors go to the program: one that the test runner left open
    // would count against a descriptor limit.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    for (const int fd : launch.closedDescriptors) ::close(fd);
    ::execv(args[0], args.data());
    _exit(127);
  }
  // The parent must give up its copy of the write end, or reading would never reach end of file
  // after the child has gone.
  if (!launch.stdoutFd) {
    ::close(outPipe[1]);
    out_ = outPipe[0];
  }
  if (!launch.stderrFd) {
    ::close(errPipe[1]);
    err_ = errPipe[0];
    if (launch.stderrReaderGone) {
      ::close(err_);
      err_ = -1;
    }
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    // Blocks until the kill has taken effect, so that no zombie is left behind.
    reap(0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void ChildProcess::signal(int sig) const {
  if (!exited_) ::kill(pid_, sig);
}

bool ChildProcess::readSome(int timeoutMs) {
  if (out_ < 0 && err_ < 0) return false;
  // poll skips an entry with a negative descriptor, so a pipe already closed needs no special
  // case.
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  const int n = ::poll(fds, 2, timeoutMs);
  if (n < 0 && errno != EINTR) return false;
  // Shared by all children read on this thread and overwritten by the next read, so a sink must
  // copy what it wants to keep.
  static thread_local std::vector<char> buffer(1 << 16);
  for (int i = 0; i < 2 && n > 0; ++i) {
    if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    // A reference, so that the -1 set below lands in the member and marks this pipe as finished.
    int& fd = i == 0 ? out_ : err_;
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // Zero is end of file. An error other than an interruption closes the pipe as well, so the
    // callers' loops can end.
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      ::close(fd);
      fd = -1;
      continue;
    }
    const auto size = static_cast<std::size_t>(got);
    if (i == 1) {
      err.append(buffer.data(), size);
    } else if (stdoutSink_) {
      stdoutSink_(buffer.data(), size);
    } else {
      out.append(buffer.data(), size);
    }
  }
  return out_ >= 0 || err_ >= 0;
}

bool ChildProcess::waitFor(std::string_view text, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Searches everything collected so far, so text that arrived before the call or was split
  // between two reads is found. Stdout handed to a sink is not collected and cannot match.
  const auto seen = [&] {
    return out.find(text) != std::string::npos || err.find(text) != std::string::npos;
  };
  for (;;) {
    if (seen()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    // The read that closes the last pipe may follow one that brought the text, hence the final
    // look.
    if (!readSome(static_cast<int>(left))) return seen();
  }
}

bool ChildProcess::waitForCount(std::string_view text, int count, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto seen = [&] {
    int k = 0;
    // Advances by one character, so overlapping matches count: "aa" occurs three times in "aaaa".
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++k;
    return k >= count;
  };
  for (;;) {
    if (seen()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    if (!readSome(static_cast<int>(left))) return seen();
  }
}

bool ChildProcess::running() {
  if (!exited_) reap(WNOHANG);
  return !exited_;
}

void ChildProcess::reap(int options) {
  int status = 0;
  rusage usage{};
  pid_t r = 0;
  while ((r = ::wait4(pid_, &status, options, &usage)) < 0 && errno == EINTR) {
  }
  // With WNOHANG, wait4 returns 0 while the child still runs; nothing is recorded then and the
  // caller asks again.
  if (r != pid_) return;
  exited_ = true;
  // Only one of the two applies; the other field keeps its initial value, -1 for the code or 0 for
  // the signal.
  if (WIFEXITED(status)) outcome_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome_.termSignal = WTERMSIG(status);
  outcome_.maxRssKiB = usage.ru_maxrss;
}

int ChildProcess::waitExit(int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!exited_) {
    reap(WNOHANG);
    if (exited_) break;
    if (Clock::now() > end) {
      ::kill(pid_, SIGKILL);
      reap(0);
      return -1;
    }
    readSome(10);
  }
  // What the child wrote last; a descendant that keeps a pipe open does not hold this up long.
  const auto drainEnd = Clock::now() + std::chrono::seconds(2);
  // readSome also returns true when it merely times out with a pipe open, so the deadline is what
  // ends the wait for a lingering descendant.
  while (readSome(10) && Clock::now() < drainEnd) {
  }
  outcome_.out = out;
  outcome_.err = err;
  // A child ended by SIGKILL, signal 9, gives 137, as in a shell.
  return outcome_.termSignal != 0 ? 128 + outcome_.termSignal : outcome_.exitCode;
}

Outcome run(const Launch& launch) {
  ChildProcess child(launch);
  const auto deadline = Clock::now() + std::chrono::seconds(launch.watchdogSeconds);
  // An empty std::function throws when called, so watching starts out false without one.
  bool watching = static_cast<bool>(launch.whileRunning);
  // The 1 ms timeout sets the pace of whileRunning when the child is silent. Nothing in this loop
  // reaps, so the pid remains the child's even if it has already ended.
  while (child.readSome(1)) {
    if (watching && launch.whileRunning(child.pid())) watching = false;
    // The flag makes the kill happen once; the loop then goes on reading until the pipes close.
    if (Clock::now() > deadline && !child.outcome_.killedByWatchdog) {
      child.outcome_.killedByWatchdog = true;
      ::kill(child.pid(), SIGKILL);
    }
  }
  // With stdout or stderr on a descriptor of the test's (or its reader gone), the pipes do not
  // tell when the child is done: the watch and the watchdog go on until it has ended.
  while (!child.exited_) {
    child.reap(WNOHANG);
    if (child.exited_) break;
    if (watching && launch.whileRunning(child.pid())) watching = false;
    if (Clock::now() > deadline && !child.outcome_.killedByWatchdog) {
      child.outcome_.killedByWatchdog = true;
      ::kill(child.pid(), SIGKILL);
    }
    ::usleep(1000);
  }
  child.outcome_.out = std::move(child.out);
  child.outcome_.err = std::move(child.err);
  return child.outcome_;
}

std::string oneLineSaying(const Outcome& o, const std::vector<std::string>& pieces) {
  const auto lines = o.errLines();
  // Every failure message carries the whole of stderr, so a failed check shows what the program
  // really said.
  if (lines.size() != 1) return std::to_string(lines.size()) + " lines on stderr: " + o.err;
  if (lines[0].rfind("intro: ", 0) != 0)
    return "the line does not start with \"intro: \": " + o.err;
  for (const auto& piece : pieces)
    if (lines[0].find(piece) == std::string::npos)
      return "the line does not say \"" + piece + "\": " + o.err;
  return {};
}

std::string programPath() {
  const char* other = std::getenv("INTRO_TEST_PROGRAM");
  // A variable that is set but empty counts as unset.
  return other != nullptr && *other != '\0' ? other : INTRO_PROGRAM;
}
std::string sourceDir() {
  return INTRO_SOURCE_DIR;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/intro-test-XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Permissions a test took away would stop the removal.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links; without the second test, a link would change the permissions of
    // a directory outside this one. The change comes before the iterator's next step, which is
    // when it enters the directory.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> readFileStart(const std::string& path, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::uint8_t> start(bytes);
  in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(bytes));
  // A file shorter than asked for gives only its own bytes: 100 requested from a 40-byte file
  // returns 40.
  start.resize(static_cast<std::size_t>(in.gcount()));
  return start;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> listDir(const std::string& path) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, just like an empty one.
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

std::int64_t temporaryBytes(pid_t pid, const std::string& dir, const std::string& name) {
  // Stays -1 when no temporary is found, which keeps that apart from one that exists with 0 bytes.
  std::int64_t bytes = -1;
  std::error_code ec;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  // Linux shows an open O_TMPFILE file as a link to "<dir>/#<inode>", with the directory's
  // resolved path, so dir is made canonical before comparing.
  const std::string unnamed = std::filesystem::weakly_canonical(dir, ec).string() + "/#";
  for (auto it = std::filesystem::directory_iterator(fds, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // Kept apart from ec: the program may close a descriptor between listing and reading, which
    // should skip that entry and not end the loop.
    std::error_code linkEc;
    const std::string to = std::filesystem::read_symlink(it->path(), linkEc).string();
    if (linkEc || to.rfind(unnamed, 0) != 0) continue;
    struct stat st {};
    // stat through the /proc link reaches the open file itself, though it has no name in the
    // directory. With several matches the largest size counts.
    if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
      bytes = std::max<std::int64_t>(bytes, st.st_size);
  }
  for (const auto& entry : listDir(dir)) {
    // For the name "a.png" this matches entries that start with ".a.png.part-".
    if (entry.rfind("." + name + ".part-", 0) != 0) continue;
    struct stat st {};
    if (::stat((dir + "/" + entry).c_str(), &st) == 0)
      bytes = std::max<std::int64_t>(bytes, st.st_size);
  }
  return bytes;
}

}  // namespace testing_support
