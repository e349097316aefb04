// Long output names: every name the file system allows (up to 255 bytes, in any characters) is
// written, although the temporary beside it needs room for a few more characters; the temporary's
// name itself stays within the limit and whole characters. A name past the limit is refused in
// one line before any work, and nothing is created.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/capture_digest.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

constexpr const char* kNotInThisBuild = "this build has no";

// `bytes` bytes in all: the stem made of `unit` repeated, then the extension.
std::string nameOf(std::size_t bytes, const std::string& unit, const std::string& extension) {
  std::string name;
  while (name.size() + unit.size() + extension.size() <= bytes) name += unit;
  while (name.size() + extension.size() < bytes) name += 'x';
  return name + extension;
}

bool wholeUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

struct NameCase {
  const char* label;
  std::vector<std::string> arguments;  // the name is added last
  std::string name;
  const char* error;  // a refusal: part of its one line
};

const NameCase kNameCases[] = {
    {"capture_244_bytes", {"--capture"}, nameOf(244, "a", ".cap"), nullptr},
    {"capture_255_bytes", {"--capture"}, nameOf(255, "a", ".cap"), nullptr},
    {"capture_254_bytes_of_two_byte_characters",
     {"--capture"},
     nameOf(254, "\xc3\xa9", ".cap"),
     nullptr},
    {"capture_255_bytes_of_three_byte_characters",
     {"--capture"},
     nameOf(255, "\xe2\x82\xac", ".cap"),
     nullptr},
    {"screenshot_255_bytes", {"--screenshot", "r2000"}, nameOf(255, "s", ".png"), nullptr},
    {"video_255_bytes", {"--scale", "1", "--record"}, nameOf(255, "v", ".mp4"), nullptr},
    {"capture_256_bytes", {"--capture"}, nameOf(256, "a", ".cap"), "File name too long"},
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.label;
}

class LongName : public ::testing::TestWithParam<NameCase> {};

TEST_P(LongName, IsWrittenWhenTheFileSystemAllowsItAndRefusedOtherwise) {
  const auto& c = GetParam();
  TempDir dir;
  const std::string target = dir / c.name;
  Launch launch = launchOf({programPath()});
  for (const auto& a : c.arguments) launch.argv.push_back(a);
  launch.argv.push_back(target);
  std::vector<std::string> seen;
  launch.whileRunning = [&](pid_t) {
    for (const auto& name : listDir(dir.path()))
      if (name != c.name && std::find(seen.begin(), seen.end(), name) == seen.end())
        seen.push_back(name);
    return false;
  };
  const Outcome o = run(launch);
  if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
  EXPECT_EQ(o.termSignal, 0) << o.err;
  for (const auto& name : seen) {
    EXPECT_LE(name.size(), 255U) << name;
    EXPECT_TRUE(wholeUtf8(name)) << "the temporary's name cuts a character: " << name;
  }
  if (c.error != nullptr) {
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(oneLineSaying(o, {target, c.error}), "");
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(seen, std::vector<std::string>{});
    return;
  }
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // A video or a picture says in one line what it wrote; the picture stream says nothing.
  if (c.arguments[0] != "--capture")
    EXPECT_EQ(oneLineSaying(o, {"intro: wrote " + target + ": "}), "");
  else
    EXPECT_EQ(o.err, "");
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{c.name});
  if (c.arguments[0] == "--capture") {
    const StreamDigest digest = fileDigest(target);
    EXPECT_EQ(firstDifference(realShowRecords(), digest), "");
  } else {
    EXPECT_GT(readFile(target).size(), 1000U);
  }
}

INSTANTIATE_TEST_SUITE_P(EachLength, LongName, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hardening
