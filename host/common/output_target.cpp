#include "host/common/output_target.hpp"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/common/output_errors.hpp"
#include "host/common/output_file.hpp"
#include "host/common/startup.hpp"

namespace host {
namespace output_target {

namespace fs = std::filesystem;

std::string folderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

namespace {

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

}  // namespace

const char* streamName(int fd) {
  return fd == STDIN_FILENO    ? "standard input"
         : fd == STDOUT_FILENO ? "standard output"
                               : "standard error";
}

namespace {

constexpr int kMaxLinks = 40;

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

}  // namespace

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

std::string numberedName(const std::string& wanted, int n) {
  if (n == 1) return wanted;
  const fs::path p(wanted);
  return (p.parent_path() / (p.stem().string() + "-" + std::to_string(n) + p.extension().string()))
      .string();
}

}  // namespace output_target

using namespace output_target;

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

}  // namespace host
