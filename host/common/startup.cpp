#include "host/common/startup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "host/common/output_file.hpp"

namespace host {
namespace {

std::array<bool, 3> gClosedAtStart{};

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

bool closedAtStart(int fd) {
  return fd >= STDIN_FILENO && fd <= STDERR_FILENO && gClosedAtStart[static_cast<std::size_t>(fd)];
}

}  // namespace host
