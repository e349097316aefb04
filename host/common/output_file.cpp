#include "host/common/output_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <vector>

#include "host/common/startup.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

// ---- Signals ------------------------------------------------------------------------------------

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

sigset_t terminatingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : terminatingSignals()) sigaddset(&set, sig);
  return set;
}

// ---- Targets ------------------------------------------------------------------------------------

UserError cannotWrite(const std::string& target, const std::string& why) {
  // "-" is the user's word for standard output, not a name.
  return UserError("cannot write " + (target == "-" ? std::string("to standard output") : target) +
                   ": " + why);
}

std::string folderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

bool allDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// N when `path` names one of this process's own descriptors: /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N or /proc/<pid>/fd/N; otherwise -1.
int ownDescriptor(const std::string& path) {
  fs::path p(path);
  if (p.is_relative()) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) return -1;
    p = cwd / p;
  }
  const std::string s = p.lexically_normal().string();
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const auto& prefix : prefixes) {
    if (s.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = s.substr(prefix.size());
    if (allDigits(number)) return std::stoi(number);
  }
  return -1;
}

const char* streamName(int fd) {
  return fd == STDIN_FILENO    ? "standard input"
         : fd == STDOUT_FILENO ? "standard output"
                               : "standard error";
}

constexpr int kMaxLinks = 40;

// What a target name leads to: one of the program's descriptors, or a path that exists or not.
struct Resolved {
  int descriptor = -1;
  std::string path;
  bool exists = false;
  struct stat st {};
};

// The kernel's rule for links in a folder with the sticky bit that anyone may write in
// (fs.protected_symlinks, on by default): such a link is followed only by its owner, or when it
// belongs to the folder's owner. Anyone may plant a link there under a name someone else is
// about to write, so the program, which follows the links of its targets itself, applies the
// rule itself, whatever the setting.
void requireMayFollow(const std::string& target, const std::string& link,
                      const struct stat& linkSt) {
  const std::string folder = folderOf(link);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) throw cannotWrite(target, describeError(errno));
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  if (!shared || linkSt.st_uid == ::geteuid() || linkSt.st_uid == st.st_uid) return;
  throw cannotWrite(target, link +
                                " is a symbolic link made by another user in a folder anyone may "
                                "write in (" +
                                folder +
                                ", with the sticky bit); it is not followed, as the kernel "
                                "follows no such link (fs.protected_symlinks)");
}

Resolved resolve(const std::string& target) {
  Resolved r;
  if (target == "-") {
    r.descriptor = STDOUT_FILENO;
    return r;
  }
  std::string p = target;
  for (int hops = 0;; ++hops) {
    r.path = p;
    r.descriptor = ownDescriptor(p);
    if (r.descriptor >= 0) return r;
    if (::lstat(p.c_str(), &r.st) != 0) {
      const int err = errno;
      if (err == ENOENT) return r;  // a new file, or a missing folder: the caller tells which
      throw cannotWrite(target, describeError(err));
    }
    if (!S_ISLNK(r.st.st_mode)) {
      r.exists = true;
      return r;
    }
    if (hops == kMaxLinks) throw cannotWrite(target, std::strerror(ELOOP));
    requireMayFollow(target, p, r.st);
    std::error_code ec;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) throw cannotWrite(target, ec.message());
    p = to.is_absolute() ? to.string() : (fs::path(p).parent_path() / to).string();
  }
}

bool mayAccess(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// The folder that is to hold a new file (or a temporary) must be there and take files.
void checkFolder(const std::string& target, const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    throw cannotWrite(target, "folder " + folder + ": " + describeError(errno));
  if (!S_ISDIR(st.st_mode)) throw cannotWrite(target, folder + " is not a folder");
  if (!mayAccess(folder, W_OK | X_OK))
    throw cannotWrite(target, "folder " + folder + ": " + describeError(errno));
}

// Whether the file has extended attributes that a new file in its place would not get (an
// access control list, user attributes); the security labels a new file is given anyway are
// left out.
bool hasOwnAttributes(const std::string& path) {
  const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
  if (size <= 0) return false;
  std::vector<char> names(static_cast<std::size_t>(size));
  const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
  for (ssize_t i = 0; i < got;) {
    const std::string name(names.data() + i);
    if (name.rfind("security.", 0) != 0) return true;
    i += static_cast<ssize_t>(name.size()) + 1;
  }
  return false;
}

// `fd`, moved above the standard descriptors if it is one of them (when one was closed and could
// not be filled at start-up).
int aboveStandard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int err = errno;
  ::close(fd);
  errno = err;
  return moved;
}

// Opens `path`; an open that waits (a FIFO's, for its reader) ends with Interrupted when a signal
// asks the program to stop.
int openWaiting(const std::string& path, int flags, const std::string& target) {
  for (;;) {
    if (interruptRequested()) throw Interrupted{};
    const int fd = ::open(path.c_str(), flags);
    if (fd >= 0) return aboveStandard(fd);
    if (errno != EINTR) throw cannotWrite(target, describeError(errno));
  }
}

// The longest front of `s` of at most `bytes` bytes that does not cut a UTF-8 character.
std::string wholeCharacters(const std::string& s, std::size_t bytes) {
  if (s.size() <= bytes) return s;
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

std::string randomLetters(std::size_t n) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<unsigned char> bytes(n);
  if (::getrandom(bytes.data(), n, 0) != static_cast<ssize_t>(n)) {
    static std::atomic<unsigned> counter{0};
    unsigned v = static_cast<unsigned>(::getpid()) * 2654435761U + counter.fetch_add(7919);
    for (auto& b : bytes) b = static_cast<unsigned char>(v >>= 3);
  }
  std::string s;
  for (const unsigned char b : bytes) s += kLetters[b % (sizeof kLetters - 1)];
  return s;
}

// Renames `from` to `to` unless `to` is taken (then false with errno EEXIST).
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a new hard link cannot replace a file either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// ".NAME.part-" for the file `path`; a long name gives up its end, whole characters only, so
// that the temporary's name fits in `folder`.
std::string temporaryPrefix(const std::string& path, const std::string& folder) {
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = 255;
  // "." + name + ".part-" + six letters.
  constexpr long kAround = 1 + 6 + 6;
  const std::size_t room = static_cast<std::size_t>(std::max(1L, nameMax - kAround));
  return "." + wholeCharacters(fs::path(path).filename().string(), room) + ".part-";
}

std::string temporaryName(const std::string& path, const std::string& folder) {
  return (fs::path(folder) / (temporaryPrefix(path, folder) + randomLetters(6))).string();
}

// Named temporaries of `path` that an earlier run left (it was killed, or the machine stopped,
// on a file system without unnamed files; or a copy into the file failed and said that the whole
// output is there): one warning line each. They are named and not removed, since such a file may
// be the only copy of an output. One that a running program is writing is locked, and left out.
void noteStaleTemporaries(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string prefix = temporaryPrefix(path, folder);
  std::error_code ec;
  std::vector<std::string> stale;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    stale.push_back(it->path().string());
  }
  std::sort(stale.begin(), stale.end());
  // The folder's descriptor is closed before any candidate is opened: one descriptor at a time.
  for (const std::string& name : stale) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    const bool free =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    if (!free) continue;
    std::fprintf(stderr,
                 "intro: warning: %s was left by an earlier run that did not finish writing %s "
                 "(%lld bytes; it may hold that run's output): remove it when it is not wanted\n",
                 name.c_str(), path.c_str(), static_cast<long long>(st.st_size));
  }
}

// Room on the disk for `bytes` in the file `fd`, whose present blocks count: the blocks are
// reserved (the file's size stays), or, where the file system reserves nothing, the free space
// is looked at. 0, or the errno of the failure (ENOSPC, EFBIG, EDQUOT, ...).
int reserve(int fd, std::uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes > limit.rlim_cur)
    return EFBIG;
  if (bytes == 0) return 0;
  for (;;) {
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0) return 0;
    if (errno != EINTR) break;
  }
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  struct stat st {};
  struct statvfs disk {};
  if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &disk) != 0) return 0;
  const std::uint64_t have = static_cast<std::uint64_t>(st.st_blocks) * 512;
  const std::uint64_t free =
      static_cast<std::uint64_t>(::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) * disk.f_frsize;
  return bytes > have && bytes - have > free ? ENOSPC : 0;
}

void syncOrThrow(int fd, const std::string& target) {
  // Devices, pipes and some file systems cannot be synchronised; that is no failure.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
    throw cannotWrite(target, describeError(errno));
}

}  // namespace

// ---- Signals ------------------------------------------------------------------------------------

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

std::string describeError(int err) {
  std::string text = std::strerror(err);
  rlimit limit{};
  if (err == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    text += " (the limit on the size of a file is " + std::to_string(limit.rlim_cur) +
            " bytes: ulimit -f)";
  if (err == EMFILE && ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    text += " (the limit on open files is " + std::to_string(limit.rlim_cur) + ": ulimit -n)";
  return text;
}

int printedToStandardOutput(int exitCode, const char* what) {
  std::cout.flush();
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && std::cout.good()) return exitCode;
  const int err = errno;
  if (err == EPIPE && !ignoredAtStart(SIGPIPE)) endByBrokenPipe();
  const std::string why = closedAtStart(STDOUT_FILENO)
                              ? std::string("it was closed when the program started")
                              : describeError(err != 0 ? err : EIO);
  std::fprintf(stderr, "intro: cannot write %s to standard output: %s\n", what, why.c_str());
  return 1;
}

std::string whyADirectory(const std::string& path, const std::string& exampleFile) {
  if (path.empty()) return "";
  const fs::path p(path);
  const std::string last = p.filename().string();
  const std::string example = ", such as " + (p / exampleFile).lexically_normal().string();
  std::error_code ec;
  if (fs::is_directory(p, ec)) return "it is a directory; name a file in it" + example;
  if (last.empty() || last == "." || last == "..")
    return "the name is a directory's (it ends in \"" + (last.empty() ? std::string("/") : last) +
           "\"); name a file in it" + example;
  return "";
}

constexpr int kFreeNames = 9999;

// NAME for n = 1, NAME-n before the extension after it.
std::string numberedName(const std::string& wanted, int n) {
  if (n == 1) return wanted;
  const fs::path p(wanted);
  return (p.parent_path() / (p.stem().string() + "-" + std::to_string(n) + p.extension().string()))
      .string();
}

std::string firstFreeName(const std::string& wanted) {
  const std::string folder = folderOf(wanted);
  std::error_code ec;
  std::string named = fs::absolute(folder, ec).lexically_normal().string();
  if (ec) named = folder;
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  auto refuse = [&](int err) {
    return UserError("cannot write in the folder " + named + ": " + describeError(err));
  };
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) throw refuse(errno);
  if (!S_ISDIR(st.st_mode)) throw refuse(ENOTDIR);
  if (!mayAccess(folder, W_OK | X_OK)) throw refuse(errno);
  for (int n = 1; n <= kFreeNames; ++n) {
    const std::string name = numberedName(wanted, n);
    if (::lstat(name.c_str(), &st) == 0) continue;
    if (errno == ENOENT) return name;
    throw refuse(errno);
  }
  throw UserError("cannot write in the folder " + named + ": the names up to " +
                  numberedName(wanted, kFreeNames) + " are all taken");
}

// ---- OutputFile ---------------------------------------------------------------------------------

namespace {

enum class Planned { descriptor, inPlace, temporary, temporaryElsewhere };

struct Plan {
  Planned way = Planned::temporary;
  Resolved resolved;
};

Plan planFor(const std::string& target) {
  Plan plan;
  plan.resolved = resolve(target);
  const Resolved& r = plan.resolved;
  if (r.descriptor >= 0) {
    const int flags = ::fcntl(r.descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      if (closedAtStart(r.descriptor))
        throw cannotWrite(
            target, std::string(streamName(r.descriptor)) + " was closed when the program started");
      throw cannotWrite(target, "descriptor " + std::to_string(r.descriptor) +
                                    (flags < 0 ? " is not open" : " is open for reading only"));
    }
    plan.way = Planned::descriptor;
    return plan;
  }
  if (!r.exists) {
    checkFolder(target, folderOf(r.path));
    return plan;
  }
  if (S_ISDIR(r.st.st_mode)) throw cannotWrite(target, "it is a directory");
  if (S_ISSOCK(r.st.st_mode)) throw cannotWrite(target, "it is a socket");
  // A file that may not be written is not replaced either, as cp and the shell's ">" do not.
  if (!mayAccess(r.path, W_OK)) throw cannotWrite(target, describeError(errno));
  if (!S_ISREG(r.st.st_mode)) {
    plan.way = Planned::inPlace;
    return plan;
  }
  // A writable file in a folder that takes no new file: its temporary goes to the temporary
  // folder, and is copied into it when complete.
  if (!mayAccess(folderOf(r.path), W_OK | X_OK)) plan.way = Planned::temporaryElsewhere;
  return plan;
}

}  // namespace

void OutputFile::checkWritable(const std::string& target) {
  (void)planFor(target);
}

bool OutputFile::willBeSeekable(const std::string& target) {
  const Planned way = planFor(target).way;
  return way == Planned::temporary || way == Planned::temporaryElsewhere;
}

OutputFile::OutputFile(std::string target, Existing existing)
    : target_(std::move(target)), existing_(existing) {
  if (existing_ == Existing::keep) {
    // A name the program chose: whatever takes it meanwhile is kept, so nothing is resolved.
    path_ = target_;
    checkFolder(target_, folderOf(path_));
    way_ = Way::rename;
    createTemporary(0666);
    return;
  }
  const Plan plan = planFor(target_);
  const Resolved& r = plan.resolved;
  path_ = r.path;
  switch (plan.way) {
    case Planned::descriptor:
      way_ = Way::descriptor;
      fd_ = ::fcntl(r.descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      if (fd_ < 0) throw cannotWrite(target_, describeError(errno));
      writingPath_ = target_;
      return;
    case Planned::inPlace:
      way_ = Way::inPlace;
      // The name was resolved: a link put in its place meanwhile is not followed.
      fd_ = openWaiting(path_, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, target_);
      writingPath_ = path_;
      return;
    case Planned::temporaryElsewhere: {
      const char* tmp = std::getenv("TMPDIR");
      createTemporary(0600, tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
      way_ = Way::copyInto;
      openTargetToCopyInto();
      return;
    }
    case Planned::temporary:
      break;
  }
  way_ = Way::rename;
  if (!r.exists) {
    createTemporary(0666);  // the umask makes it what the shell's ">" would make
    return;
  }
  createTemporary(0600);
  // Renaming a new file over the old one keeps everything only where the new file can be all
  // that the old one was.
  struct stat folder {};
  struct stat mine {};
  const bool sticky = ::stat(folderOf(path_).c_str(), &folder) == 0 &&
                      (folder.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 &&
                      r.st.st_uid != ::geteuid() && folder.st_uid != ::geteuid();
  bool keepsAll =
      !sticky && r.st.st_nlink == 1 && !hasOwnAttributes(path_) && ::fstat(fd_, &mine) == 0;
  if (keepsAll && (mine.st_uid != r.st.st_uid || mine.st_gid != r.st.st_gid))
    keepsAll = ::fchown(fd_, r.st.st_uid, r.st.st_gid) == 0;
  if (keepsAll) {
    finalMode_ = r.st.st_mode & 07777;
    setMode_ = true;
    return;
  }
  way_ = Way::copyInto;
  openTargetToCopyInto();
}

void OutputFile::openTargetToCopyInto() {
  // The name was resolved: a link put in its place meanwhile is not followed.
  targetFd_ = aboveStandard(::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
  if (targetFd_ < 0) {
    const int err = errno;
    abandon();
    throw cannotWrite(target_, describeError(err));
  }
}

void OutputFile::createTemporary(mode_t mode, const std::string& elsewhere) {
  const std::string folder = elsewhere.empty() ? folderOf(path_) : elsewhere;
  temporaryFolder_ = folder;
  if (elsewhere.empty()) noteStaleTemporaries(path_);
  // An unnamed file first: it gets its name only when it is complete, so that nothing of it
  // remains whatever ends the program (SIGKILL, the out-of-memory killer, a power cut). Readable
  // too: a replaced file that keeps its inode is filled from it at the end, and FFmpeg reads its
  // .mp4 back.
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (unnamed >= 0) {
    fd_ = aboveStandard(unnamed);
    if (fd_ < 0) throw cannotWrite(target_, describeError(errno));
    // It can be given a name through /proc (or, with the right to read any file, through the
    // descriptor itself); without /proc that may be impossible, and a named temporary is used.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::access(self.c_str(), F_OK) == 0) {
      unnamed_ = true;
      writingPath_.clear();
      return;
    }
    ::close(fd_);
    fd_ = -1;
  }
  // A file system without unnamed files (or a refusal, which the named file meets again and
  // reports): a named temporary, locked while it is written so that a later run can tell it
  // from one that is being written now.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = temporaryName(path_, folder);
    const int fd =
        ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) {
      fd_ = aboveStandard(fd);
      writingPath_ = candidate;
      if (fd_ < 0) {
        const int err = errno;
        ::unlink(candidate.c_str());
        throw cannotWrite(target_, describeError(err));
      }
      ::flock(fd_, LOCK_EX | LOCK_NB);
      return;
    }
    if (errno != EEXIST)
      throw cannotWrite(target_, elsewhere.empty() ? describeError(errno)
                                                   : "no temporary file can be made in " + folder +
                                                         ": " + describeError(errno));
  }
  throw cannotWrite(target_, "no free name for a temporary file in " + folder);
}

bool OutputFile::linkTemporary(const std::string& name) {
  // With the right to read any file (root), the descriptor itself; otherwise its name in /proc.
  if (::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

void OutputFile::nameTemporary() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = temporaryName(path_, temporaryFolder_);
    if (linkTemporary(candidate)) {
      writingPath_ = candidate;
      unnamed_ = false;
      return;
    }
    if (errno != EEXIST) throw cannotWrite(target_, describeError(errno));
  }
  throw cannotWrite(target_, "no free name for a temporary file in " + temporaryFolder_);
}

OutputFile::~OutputFile() {
  if (!done_) abandon();
}

bool OutputFile::seekable() const {
  return way_ == Way::rename || way_ == Way::copyInto;
}

bool OutputFile::writesInPlace() const {
  return way_ == Way::descriptor || way_ == Way::inPlace;
}

void OutputFile::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    if (interruptRequested()) throw Interrupted(leftBehind());
    const ssize_t n = ::write(fd_, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      written_ += static_cast<std::uint64_t>(n);
      continue;
    }
    const int err = n < 0 ? errno : EIO;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      // A non-blocking descriptor that is full: wait until it takes more (a signal ends the wait).
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    if (err == EPIPE && !ignoredAtStart(SIGPIPE)) {
      abandon();
      endByBrokenPipe();
    }
    throw cannotWrite(target_, describeError(err));
  }
}

std::int64_t OutputFile::seek(std::int64_t offset, int whence) {
  if (!seekable()) return -ESPIPE;
  const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return at < 0 ? -errno : static_cast<std::int64_t>(at);
}

std::int64_t OutputFile::size() const {
  struct stat st {};
  if (!seekable()) return -ESPIPE;
  if (::fstat(fd_, &st) != 0) return -errno;
  return static_cast<std::int64_t>(st.st_size);
}

void OutputFile::commit() {
  if (done_) return;
  if (way_ == Way::copyInto) {
    copyIntoTarget();
    done_ = true;
    return;
  }
  if (setMode_ && ::fchmod(fd_, finalMode_) != 0) throw cannotWrite(target_, describeError(errno));
  bool placed = false;
  if (way_ == Way::rename) {
    syncOrThrow(fd_, target_);
    if (unnamed_) {
      placeUnnamed();
      placed = true;
    }
  }
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0 && errno != EINTR) throw cannotWrite(target_, describeError(errno));
  if (way_ == Way::rename && !placed) {
    if (existing_ == Existing::keep) {
      renameKeepingOthers();
    } else if (::rename(writingPath_.c_str(), path_.c_str()) != 0) {
      throw cannotWrite(target_, describeError(errno));
    }
  }
  done_ = true;
}

// The complete unnamed temporary gets its name: the target's where that is free, the next free
// one with Existing::keep; otherwise a temporary name for the moment of a rename over the old
// file, with the signals that would stop the program waiting so that no catchable one can leave
// that name behind.
void OutputFile::placeUnnamed() {
  if (existing_ == Existing::keep) {
    const std::string wanted = path_;
    for (int n = 1; n <= kFreeNames; ++n) {
      const std::string name = numberedName(wanted, n);
      if (linkTemporary(name)) {
        path_ = target_ = name;
        return;
      }
      if (errno != EEXIST) throw cannotWrite(target_, describeError(errno));
    }
    throw cannotWrite(target_,
                      "the names up to " + numberedName(wanted, kFreeNames) + " are all taken");
  }
  if (linkTemporary(path_)) return;
  if (errno != EEXIST) throw cannotWrite(target_, describeError(errno));
  const sigset_t stops = terminatingSignalSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  int err = 0;
  try {
    nameTemporary();
    if (::rename(writingPath_.c_str(), path_.c_str()) != 0) {
      err = errno;
      ::unlink(writingPath_.c_str());
    }
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (err != 0) throw cannotWrite(target_, describeError(err));
}

void OutputFile::renameKeepingOthers() {
  const std::string wanted = path_;
  for (int n = 1; n <= kFreeNames; ++n) {
    const std::string name = numberedName(wanted, n);
    if (renameNoReplace(writingPath_, name)) {
      path_ = target_ = name;
      return;
    }
    if (errno != EEXIST) throw cannotWrite(target_, describeError(errno));
  }
  throw cannotWrite(target_,
                    "the names up to " + numberedName(wanted, kFreeNames) + " are all taken");
}

// The whole output is in the temporary: it goes into the existing file, which keeps its inode.
// Room for all of it is reserved first, so that a disk too full for it leaves the old content as
// it was; then it is written over the old content from the start and the file cut to its length.
// The signals that would stop the program wait until the copy is done, so that an interruption
// cannot leave the file half copied.
void OutputFile::copyIntoTarget() {
  struct stat mine {};
  const std::uint64_t bytes =
      ::fstat(fd_, &mine) == 0 ? static_cast<std::uint64_t>(mine.st_size) : written_;
  if (const int err = reserve(targetFd_, bytes); err != 0) {
    abandon();
    throw cannotWrite(target_, describeError(err) + " (" + std::to_string(bytes) +
                                   " bytes are needed; " + target_ + " is unchanged)");
  }
  const sigset_t stops = terminatingSignalSet();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  int err = 0;
  loff_t from = 0;
  bool plainCopy = false;
  std::vector<char> buffer;
  while (err == 0) {
    ssize_t n = 0;
    if (!plainCopy) {
      n = ::copy_file_range(fd_, &from, targetFd_, nullptr, std::size_t{1} << 30, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        plainCopy = true;
        buffer.resize(std::size_t{1} << 20);
        continue;
      }
    } else {
      n = ::pread(fd_, buffer.data(), buffer.size(), from);
      for (ssize_t put = 0; n > 0 && put < n;) {
        const ssize_t w =
            ::write(targetFd_, buffer.data() + put, static_cast<std::size_t>(n - put));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          n = -1;
          break;
        }
        put += w;
      }
      if (n > 0) from += n;
    }
    if (n == 0) break;
    if (n < 0 && errno != EINTR) err = errno;
  }
  if (err == 0 && ::ftruncate(targetFd_, static_cast<off_t>(from)) != 0) err = errno;
  if (err == 0 && ::fsync(targetFd_) != 0 && errno != EINVAL && errno != ENOTSUP) err = errno;
  if (::close(targetFd_) != 0 && err == 0 && errno != EINTR) err = errno;
  targetFd_ = -1;
  if (err != 0 && unnamed_) {
    // The whole output is kept under a name, for the message to give.
    try {
      nameTemporary();
    } catch (const UserError&) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(fd_);
  fd_ = -1;
  if (err != 0) {
    // The old content is gone; the whole new one stays where it was made.
    done_ = true;
    throw cannotWrite(target_, describeError(err) + "; " + target_ + " is incomplete" +
                                   (unnamed_ ? std::string(", and the whole output was lost")
                                             : ", and the whole output is in " + writingPath_));
  }
  if (!unnamed_) ::unlink(writingPath_.c_str());
}

const char* OutputFile::abandon() {
  const char* left = leftBehind();
  if (done_) return left;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (targetFd_ >= 0) ::close(targetFd_);
  targetFd_ = -1;
  if ((way_ == Way::rename || way_ == Way::copyInto) && !unnamed_ && !writingPath_.empty())
    ::unlink(writingPath_.c_str());
  done_ = true;
  return left;
}

const char* OutputFile::leftBehind() const {
  if (!writesInPlace()) return "no file was left behind";
  return written_ == 0 ? "nothing was written" : "what was written is incomplete";
}

std::int64_t OutputFile::readAt(void* data, std::size_t size, std::int64_t offset) const {
  if (!seekable()) return -ESPIPE;
  for (;;) {
    const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

}  // namespace host
