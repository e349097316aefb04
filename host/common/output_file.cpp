#include "host/common/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

std::atomic<int> gSignal{0};

extern "C" void onSignal(int sig) {
  gSignal.store(sig);
}

std::string errorText(int err) {
  return std::strerror(err);
}

}  // namespace

void installInterruptHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool interruptRequested() {
  return gSignal.load() != 0;
}
int interruptSignal() {
  return gSignal.load();
}

void OutputFile::checkWritable(const std::string& target) {
  if (target == "-") return;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw UserError("cannot write " + target + ": it is a directory");
    if (!S_ISREG(st.st_mode)) {
      if (::access(target.c_str(), W_OK) != 0)
        throw UserError("cannot write " + target + ": " + errorText(errno));
      return;
    }
  }
  std::filesystem::path dir = std::filesystem::path(target).parent_path();
  if (dir.empty()) dir = ".";
  struct stat ds {};
  if (::stat(dir.c_str(), &ds) != 0)
    throw UserError("cannot write " + target + ": folder " + dir.string() + ": " +
                    errorText(errno));
  if (!S_ISDIR(ds.st_mode))
    throw UserError("cannot write " + target + ": " + dir.string() + " is not a folder");
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    throw UserError("cannot write " + target + ": folder " + dir.string() + ": " +
                    errorText(errno));
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
  if (target_ == "-") {
    path_ = "-";
    fd_ = STDOUT_FILENO;
    return;
  }
  checkWritable(target_);
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a FIFO: write in place, there is nothing to rename.
    path_ = target_;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw UserError("cannot write " + target_ + ": " + errorText(errno));
    return;
  }
  const std::filesystem::path t(target_);
  std::string tmpl = (t.parent_path() / ("." + t.filename().string() + ".part-XXXXXX")).string();
  fd_ = ::mkstemp(tmpl.data());
  if (fd_ < 0) throw UserError("cannot write " + target_ + ": " + errorText(errno));
  ::fchmod(
      fd_, 0644 & ~[] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
      }());
  path_ = tmpl;
  temporary_ = true;
}

OutputFile::~OutputFile() {
  if (!done_) abandon();
}

void OutputFile::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw UserError("cannot write " + target_ + ": " + errorText(err));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void OutputFile::commit() {
  if (done_) return;
  if (fd_ != STDOUT_FILENO) {
    if (temporary_ && ::fsync(fd_) != 0 && errno != EINVAL) {
      const int err = errno;
      throw UserError("cannot write " + target_ + ": " + errorText(err));
    }
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) {
      const int err = errno;
      throw UserError("cannot write " + target_ + ": " + errorText(err));
    }
    if (temporary_ && ::rename(path_.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      throw UserError("cannot write " + target_ + ": " + errorText(err));
    }
  }
  done_ = true;
}

void OutputFile::abandon() {
  if (done_) return;
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  fd_ = -1;
  if (temporary_) ::unlink(path_.c_str());
  done_ = true;
}

}  // namespace host
