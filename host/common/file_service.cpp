#include "host/common/file_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/common/output_file.hpp"

namespace host {

std::optional<std::filesystem::path> executableDirectory() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

// Where an installed program keeps its data, relative to the program's folder (bin/ and
// share/intro/ under one prefix); the build sets it from its install folders.
#ifndef INTRO_DATA_FROM_PROGRAM
#define INTRO_DATA_FROM_PROGRAM "../share/intro"
#endif

std::vector<std::filesystem::path> dataFilePlaces(
    std::string_view name, const std::optional<std::filesystem::path>& dataDir) {
  std::vector<std::filesystem::path> places;
  if (dataDir) {
    places.push_back(*dataDir / name);
    return places;
  }
  // The current directory, then beside the program (the build tree), then the installed data
  // folder found from the program's own place, so that neither needs a setting. A folder that
  // is the same as one already listed is not tried twice.
  places.push_back(std::filesystem::path(name));
  const auto dir = executableDirectory();
  if (!dir) return places;
  std::error_code ec;
  std::vector<std::filesystem::path> folders{std::filesystem::current_path(ec)};
  for (const auto& folder : {*dir, (*dir / INTRO_DATA_FROM_PROGRAM).lexically_normal()}) {
    bool seen = false;
    for (const auto& known : folders) {
      std::error_code same;
      seen = seen || folder == known || std::filesystem::equivalent(folder, known, same);
    }
    if (seen) continue;
    folders.push_back(folder);
    places.push_back(folder / name);
  }
  return places;
}

namespace {

std::string describe(const std::filesystem::path& p) {
  std::error_code ec;
  if (p.is_relative()) {
    const auto abs = std::filesystem::absolute(p, ec);
    if (!ec) {
      // "/here/." reads as "/here".
      std::string text = abs.lexically_normal().string();
      if (text.size() > 1 && text.back() == '/') text.pop_back();
      return text;
    }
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

constexpr const char* kWithout = "; the show goes on without it";

// The first bytes of the file `name`, at most `tableBytes`, from the first of `places` where it
// exists; what could be read when there is a problem, which is told in one warning line.
std::vector<std::uint8_t> readDataFile(std::string_view name, std::size_t tableBytes,
                                       const std::vector<std::filesystem::path>& places,
                                       std::FILE* warnings) {
  std::vector<std::uint8_t> destination(tableBytes);
  std::size_t got = 0;
  auto warn = [&](const std::string& what) {
    if (warnings == nullptr) return;
    std::fprintf(warnings, "intro: warning: data file \"%.*s\" %s\n", static_cast<int>(name.size()),
                 name.data(), what.c_str());
    std::fflush(warnings);
  };
  auto kept = [&] {
    destination.resize(got);
    return destination;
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
      return kept();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const bool isDir = S_ISDIR(st.st_mode);
      ::close(fd);
      warn(std::string("at ") + describe(place) +
           (isDir ? " is a directory" : " is not a regular file") + ", so it was not read" +
           kWithout);
      return kept();
    }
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
        return kept();
      }
    }
    ::close(fd);
    if (got < destination.size()) {
      warn("at " + describe(place) + " holds " + std::to_string(got) +
           (got == 1 ? " byte" : " bytes") + ", fewer than the " +
           std::to_string(destination.size()) + " its table takes; the rest stays zero");
    }
    return kept();
  }
  warn("was not found in " + joinPlaces(places) + kWithout);
  return kept();
}

}  // namespace

assets::DataFiles readDataFiles(const std::optional<std::filesystem::path>& dataDir,
                                std::FILE* warnings) {
  assets::DataFiles files;
  files.font = readDataFile(assets::kFontFileName, assets::kFontBytes,
                            dataFilePlaces(assets::kFontFileName, dataDir), warnings);
  files.wave = readDataFile(assets::kWaveFileName, assets::kWaveBytes,
                            dataFilePlaces(assets::kWaveFileName, dataDir), warnings);
  return files;
}

}  // namespace host
