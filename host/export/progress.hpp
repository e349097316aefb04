// The progress line of a long export: on a terminal, one line on standard error rewritten a few
// times a second with the frames done, the percentage, the speed and the time left. Nothing
// at all when standard error is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace exporter {

class ProgressLine {
 public:
  // `enabled` defaults to whether standard error is a terminal.
  ProgressLine(std::string what, std::uint32_t total);
  ProgressLine(std::string what, std::uint32_t total, bool enabled, std::FILE* out);
  ~ProgressLine();

  void update(std::uint32_t done);  // cheap; prints only when a quarter second has passed
  void finish();                    // clears the line

  // The text of the line for `done` out of `total` after `elapsed` (for tests and update()).
  static std::string format(const std::string& what, std::uint32_t done, std::uint32_t total,
                            std::chrono::nanoseconds elapsed);

 private:
  std::string what_;
  std::uint32_t total_;
  bool enabled_;
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastPrint_;
  bool printed_ = false;
  std::size_t lastLength_ = 0;
};

}  // namespace exporter
