#include "host/common/file_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/output_file.hpp"

namespace host {

std::optional<std::filesystem::path> executableDirectory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

DiskFileService::DiskFileService(std::optional<std::filesystem::path> dataDir, std::FILE* warnings)
    : dataDir_(std::move(dataDir)), warnings_(warnings) {}

std::vector<std::filesystem::path> DiskFileService::placesFor(std::string_view name) const {
  std::vector<std::filesystem::path> places;
  if (dataDir_) {
    places.push_back(*dataDir_ / name);
    return places;
  }
  places.push_back(std::filesystem::path(name));
  if (auto dir = executableDirectory()) {
    std::error_code ec;
    const auto cwd = std::filesystem::current_path(ec);
    if (ec || !std::filesystem::equivalent(*dir, cwd, ec)) places.push_back(*dir / name);
  }
  return places;
}

namespace {

std::string describe(const std::filesystem::path& p) {
  std::error_code ec;
  if (p.is_relative()) {
    const auto abs = std::filesystem::absolute(p, ec);
    if (!ec) return abs.string();
  }
  return p.string();
}

std::string joinPlaces(const std::vector<std::filesystem::path>& places) {
  std::string s;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i != 0) s += i + 1 == places.size() ? " and " : ", ";
    s += describe(places[i].parent_path().empty() ? std::filesystem::path(".")
                                                  : places[i].parent_path());
  }
  return s;
}

}  // namespace

constexpr const char* kWithout = "; the show goes on without it";

void DiskFileService::readInto(std::string_view name, std::span<std::uint8_t> destination) {
  const auto places = placesFor(name);
  auto warn = [&](const std::string& what) {
    if (warnings_ == nullptr) return;
    std::fprintf(warnings_, "intro: warning: data file \"%.*s\" %s\n",
                 static_cast<int>(name.size()), name.data(), what.c_str());
    std::fflush(warnings_);
  };
  for (const auto& place : places) {
    const std::string path = place.string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // not there: try the next place
      // Without a free descriptor nothing can be known of the file, here or elsewhere: a limit of
      // the program's, not a fault of the file, so it is an error rather than a warning.
      if (errno == EMFILE || errno == ENFILE)
        throw UserError("cannot open the data file \"" + std::string(name) +
                        "\": " + describeError(errno));
      warn("cannot be opened at " + describe(place) + ": " + std::strerror(errno) + kWithout);
      return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const bool isDir = S_ISDIR(st.st_mode);
      ::close(fd);
      warn(std::string("at ") + describe(place) +
           (isDir ? " is a directory" : " is not a regular file") + ", so it was not read" +
           kWithout);
      return;
    }
    std::size_t got = 0;
    while (got < destination.size()) {
      const ssize_t n = ::read(fd, destination.data() + got, destination.size() - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        const int err = errno;
        ::close(fd);
        warn("at " + describe(place) + " could not be read: " + std::strerror(err) +
             " (the first " + std::to_string(got) + " bytes were used)");
        return;
      }
    }
    ::close(fd);
    if (got < destination.size()) {
      warn("at " + describe(place) + " holds " + std::to_string(got) +
           (got == 1 ? " byte" : " bytes") + ", fewer than the " +
           std::to_string(destination.size()) + " its table takes; the rest stays zero");
    }
    return;
  }
  warn("was not found in " + joinPlaces(places) + kWithout);
}

}  // namespace host
