// `intro --check-flashes` as a user runs it: as made, the show fails in the title card and only
// there; with reduced flashing it passes. The lines name the seconds, the scenes and the counts,
// and where most of the picture alternates at every retrace: as made the whole title card, reduced
// nowhere.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace {

using namespace ::testing_support;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct SecondLine {
  int second = 0;
  std::string scene, general, red, verdict;
};

// The per-second lines of the report ("  1-2 s     Title card   35 (99%)   0   fail").
std::vector<SecondLine> secondLines(const std::string& out) {
  static const std::regex kLine(
      R"(^  (\d+)-\d+ s +(.+?) {2,}(\S+(?: \(\d+%\))?) +(\S+(?: \(\d+%\))?) +(fail|warn)$)");
  std::vector<SecondLine> found;
  for (const std::string& l : lines(out)) {
    std::smatch m;
    if (std::regex_match(l, m, kLine)) found.push_back({std::stoi(m[1]), m[2], m[3], m[4], m[5]});
  }
  return found;
}

// The lines that tell where most of the picture alternates at every retrace.
std::vector<std::string> alternationLines(const std::string& out) {
  std::vector<std::string> found;
  for (const std::string& l : lines(out))
    if (l.find("alternate") != std::string::npos) found.push_back(l);
  return found;
}

TEST(FlashCheck, AsMadeTheShowFailsInTheTitleCardAndOnlyThere) {
  const Outcome o =
      run(launchOf({programPath(), "--check-flashes", "--data", sourceDir() + "/data"}));
  EXPECT_EQ(o.exitCode, 1) << o.out << o.err;
  EXPECT_EQ(o.err, "");
  const std::vector<SecondLine> seconds = secondLines(o.out);
  std::vector<int> failing;
  for (const SecondLine& s : seconds) {
    if (s.verdict != "fail") continue;
    failing.push_back(s.second);
    EXPECT_EQ(s.scene, "Title card") << "second " << s.second;
  }
  EXPECT_EQ(failing, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << o.out;
  // The strobe: every retrace a full reversal, 35 flashes a second, red none.
  ASSERT_GE(seconds.size(), 3u) << o.out;
  EXPECT_EQ(seconds[2].general, "35 (100%)");
  EXPECT_EQ(seconds[2].red, "0");
  // The whole title card alternates, the fades too (below the threshold of a flash), split only
  // where a fade turns into the strobe.
  EXPECT_EQ(alternationLines(o.out),
            (std::vector<std::string>{
                "intro: most of the picture alternates at every retrace, flash or not, in "
                "retraces 3 to 126 (Title card, 1.77 s)",
                "intro: most of the picture alternates at every retrace, flash or not, in "
                "retraces 129 to 382 (Title card, 3.63 s)",
                "intro: most of the picture alternates at every retrace, flash or not, in "
                "retraces 385 to 509 (Title card, 1.79 s)"}))
      << o.out;
  EXPECT_EQ(lines(o.out).back(),
            "intro: fails: 8 of 61 seconds have more than 2 flashes; 35 general flashes a second "
            "at most, in second 1 (Title card)");
}

TEST(FlashCheck, WithReducedFlashingTheShowPasses) {
  const Outcome o = run(launchOf({programPath(), "--check-flashes", "--flashing", "reduced",
                                  "--data", sourceDir() + "/data"}));
  EXPECT_EQ(o.exitCode, 0) << o.out << o.err;
  EXPECT_EQ(o.err, "");
  for (const SecondLine& s : secondLines(o.out)) {
    EXPECT_EQ(s.verdict, "warn") << o.out;
    EXPECT_NE(s.scene, "Title card") << o.out;
  }
  EXPECT_EQ(alternationLines(o.out),
            (std::vector<std::string>{
                "intro: nowhere does most of the picture alternate at every retrace"}))
      << o.out;
  EXPECT_EQ(lines(o.out).back().rfind("intro: passes: no second has more than 2 flashes", 0), 0u)
      << o.out;
}

}  // namespace
