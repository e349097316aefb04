// The temporary-then-rename writer of host/common/output_file.hpp: the temporary beside the
// target (unnamed where the file system makes one, else a locked ".NAME.part-XXXXXX"), the
// warning about ones an earlier run left, the rename into place (or to the next free name), and
// the copy into an existing file that must keep its inode.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/common/output_file.hpp"
#include "host/common/output_target.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;
using namespace output_target;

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

}  // namespace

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

}  // namespace host
