#include "host/web/fetched_files.hpp"

#include <algorithm>

namespace web {

void FetchedFiles::provide(std::string_view name, std::string source,
                           std::vector<std::uint8_t> bytes) {
  files_[std::string(name)] = Entry{std::move(source), std::move(bytes), {}};
}

void FetchedFiles::missing(std::string_view name, std::string problem) {
  files_[std::string(name)] = Entry{{}, {}, std::move(problem)};
}

void FetchedFiles::warn(std::string_view name, const std::string& what) const {
  if (warnings_ == nullptr) return;
  std::fprintf(warnings_, "intro: warning: data file \"%.*s\" %s\n", static_cast<int>(name.size()),
               name.data(), what.c_str());
  std::fflush(warnings_);
}

void FetchedFiles::readInto(std::string_view name, std::span<std::uint8_t> destination) {
  const auto it = files_.find(name);
  if (it == files_.end()) {
    warn(name, "was not looked for; the show goes on without it");
    return;
  }
  const Entry& e = it->second;
  if (!e.problem.empty()) {
    warn(name, e.problem + "; the show goes on without it");
    return;
  }
  const std::size_t n = std::min(destination.size(), e.bytes.size());
  std::copy_n(e.bytes.begin(), n, destination.begin());
  if (n < destination.size()) {
    warn(name, "at " + e.source + " holds " + std::to_string(n) + (n == 1 ? " byte" : " bytes") +
                   ", fewer than the " + std::to_string(destination.size()) +
                   " its table takes; the rest stays zero");
  }
}

}  // namespace web
