// Resource limits the program runs into: a file-size limit (ulimit -f) ends the capture, the
// video and the screenshot with one line that names the limit, and leaves nothing behind; a limit
// on open files that leaves one descriptor to spare (the least the program can be started with)
// is enough for a whole capture with its data files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "tests/support/capture_digest.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

constexpr const char* kNotInThisBuild = "this build has no";

struct LimitCase {
  const char* label;
  std::vector<std::string> arguments;  // the output's name is added last
  const char* fileName;
  int resource;
  rlim_t limit;
  std::vector<std::string> says;  // parts of the one line; empty: the whole capture is written
};

const LimitCase kLimitCases[] = {
    {"capture_file_size",
     {"--capture"},
     "show.cap",
     RLIMIT_FSIZE,
     1 << 20,
     {"File too large", "1048576 bytes"}},
    {"video_file_size",
     {"--scale", "1", "--record"},
     "show.mp4",
     RLIMIT_FSIZE,
     1 << 20,
     {"File too large", "1048576 bytes"}},
    {"screenshot_file_size",
     {"--screenshot", "r2000"},
     "shot.png",
     RLIMIT_FSIZE,
     4096,
     {"File too large", "4096 bytes"}},
    // One descriptor besides the standard ones (fewer, and the program cannot even be loaded).
    {"capture_one_spare_descriptor", {"--capture"}, "show.cap", RLIMIT_NOFILE, 4, {}},
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.label;
}

class ResourceLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ResourceLimit, IsOneLineThatNamesItOrIsEnough) {
  const auto& c = GetParam();
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' runtime makes pipes of its own to check memory, which a descriptor limit this
  // small refuses (it then reports errors that are not there).
  if (c.resource == RLIMIT_NOFILE) GTEST_SKIP() << "a sanitizer build needs descriptors of its own";
#endif
  TempDir dir;
  const std::string target = dir / c.fileName;
  Launch launch = launchOf({programPath()});
  for (const auto& a : c.arguments) launch.argv.push_back(a);
  launch.argv.push_back(target);
  launch.limits = {{c.resource, c.limit}};
  const Outcome o = run(launch);
  if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
  ASSERT_EQ(o.termSignal, 0) << "ended by signal " << o.termSignal << ": " << o.err;
  if (c.says.empty()) {
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{c.fileName});
    const StreamDigest digest = fileDigest(target);
    EXPECT_EQ(firstDifference(realShowRecords(), digest), "");
    return;
  }
  EXPECT_EQ(o.exitCode, 1) << o.err;
  std::vector<std::string> pieces = c.says;
  if (c.resource == RLIMIT_FSIZE) pieces.push_back(target);
  EXPECT_EQ(oneLineSaying(o, pieces), "");
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachLimit, ResourceLimit, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.label); });

// An encoder short of memory (an address-space limit, ulimit -v) says so: the cause, the limit and
// the remedies, --threads among them, not only FFmpeg's "Generic error in an external library".
// Where the limit lies between "the libraries cannot even be loaded" and "the video fits" depends
// on the machine, so the limit rises in steps through that whole range, and every step where the
// encoder fails must say it so. (libx264 also writes its own "x264 [error]: malloc ..." line
// straight to stderr, which the program cannot take back.)
TEST(EncoderLimits, AnEncoderShortOfMemoryNamesTheLimitAndTheRemedy) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit";
#endif
  int encoderFailures = 0;
  bool fitted = false;
  for (rlim_t limit = rlim_t{128} << 20; limit <= rlim_t{4} << 30 && !fitted;
       limit += rlim_t{16} << 20) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit >> 10));
    TempDir dir;
    const std::string target = dir / "show.mp4";
    Launch launch = launchOf(
        {programPath(), "--record", target, "--to", "0.5", "--scale", "4", "--threads", "2"});
    launch.limits = {{RLIMIT_AS, limit}};
    const Outcome o = run(launch);
    if (o.err.find(kNotInThisBuild) != std::string::npos) GTEST_SKIP() << o.err;
    if (o.err.find("cannot load the export module") != std::string::npos) continue;
    ASSERT_EQ(o.termSignal, 0) << o.err;
    if (o.exitCode == 0) {
      fitted = true;
      break;
    }
    ++encoderFailures;
    EXPECT_EQ(o.exitCode, 1) << o.err;
    std::vector<std::string> ours;
    for (const std::string& line : o.errLines())
      if (line.rfind("x264 [error]: ", 0) != 0) ours.push_back(line);
    ASSERT_EQ(ours.size(), 1u) << o.err;
    for (const char* piece :
         {"intro: cannot record to ", "could not get the memory or the threads it needs",
          "ulimit -v", "--threads 1", "--scale"})
      EXPECT_NE(ours[0].find(piece), std::string::npos) << piece << " in " << ours[0];
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{});
  }
  EXPECT_TRUE(fitted) << "no limit up to 4 GiB was enough";
  EXPECT_GT(encoderFailures, 0)
      << "no limit let the libraries load and then ran short in the encoder";
}

}  // namespace
}  // namespace hardening
