#include "host/common/startup.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace host {
namespace {

std::array<bool, 3> gClosedAtStart{};

std::atomic<int> gSignal{0};
pthread_t gMainThread;
std::array<bool, NSIG> gIgnoredAtStart{};

extern "C" void onSignal(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  // SIGPIPE and SIGXFSZ that the program's own write raised: that write fails (EPIPE, EFBIG) and
  // the failure is what is reported.
  const bool fromOwnWrite = (sig == SIGPIPE || sig == SIGXFSZ) && info != nullptr &&
                            info->si_code == SI_USER && info->si_pid == ::getpid();
  if (!fromOwnWrite) {
    int none = 0;
    gSignal.compare_exchange_strong(none, sig);
    // The main thread may be waiting in a write or an open: it gets the signal too, so that the
    // wait ends.
    if (!pthread_equal(pthread_self(), gMainThread)) pthread_kill(gMainThread, sig);
  }
  errno = saved;
}

// The signals whose default action ends the program, apart from those that report a fault of the
// program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS).
std::vector<int> terminatingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

// A descriptor that fails every use the stream `fd` would see: /dev/null opened the other way
// round, or, where there is no /dev/null, the wrong end of a pipe.
int unusable(int fd) {
  const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
  if (opened >= 0) return opened;
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  const int keep = fd == STDIN_FILENO ? ends[1] : ends[0];
  ::close(fd == STDIN_FILENO ? ends[0] : ends[1]);
  return keep;
}

}  // namespace

void prepareProcess() {
  // In order, so that each open takes the lowest free number, the one being filled.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    gClosedAtStart[static_cast<std::size_t>(fd)] = true;
    const int filler = unusable(fd);
    if (filler >= 0 && filler != fd) {
      ::dup2(filler, fd);
      ::close(filler);
    }
  }
  installInterruptHandlers();
}

sigset_t terminatingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : terminatingSignals()) sigaddset(&set, sig);
  return set;
}

bool closedAtStart(int fd) {
  return fd >= STDIN_FILENO && fd <= STDERR_FILENO && gClosedAtStart[static_cast<std::size_t>(fd)];
}

void installInterruptHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    gMainThread = pthread_self();
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait in a system call ends (EINTR), so that the program can look at the
    // flag.
    sa.sa_flags = SA_SIGINFO;
    for (const int sig : terminatingSignals()) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0) continue;
      if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) {
        gIgnoredAtStart[static_cast<std::size_t>(sig)] = true;
        continue;
      }
      ::sigaction(sig, &sa, nullptr);
    }
  });
}

bool interruptRequested() {
  return gSignal.load() != 0;
}

int interruptSignal() {
  return gSignal.load();
}

bool ignoredAtStart(int signal) {
  return signal > 0 && signal < NSIG && gIgnoredAtStart[static_cast<std::size_t>(signal)];
}

void endByBrokenPipe() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, nullptr);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
  ::raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);
}

}  // namespace host
