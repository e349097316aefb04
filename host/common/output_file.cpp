// OutputFile: the way a target is written chosen from what it leads to (output_target.hpp), the
// descriptor and in-place writers, the one write loop, and commit() for every way. The temporary
// and its rename or copy are in output_temporary.cpp.
#include "host/common/output_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/common/output_target.hpp"
#include "host/common/startup.hpp"

namespace host {
namespace {

using namespace output_target;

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

void syncOrThrow(int fd, const std::string& target) {
  // Devices, pipes and some file systems cannot be synchronised; that is no failure.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
    throw cannotWrite(target, describeError(errno));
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
