// Every limit the program prints is one it takes: a value refused names its bound, and that bound,
// given back as it was printed (and in the other spellings of the same value), is accepted, while
// the next value past it is refused. The bounds are read from the program's own messages, so that
// a message and a check that disagree fail here whichever of them changes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

using Args = std::vector<std::string>;

struct PrintedBound {
  const char* label;
  Args refused;        // a value past the bound; the message names the bound
  const char* before;  // the text of the message just before the bound
  std::function<Args(const std::string& bound)> accepted;
  // The first value past the bound, from the bound; nullptr where there is none.
  std::function<Args(const std::string& bound)> past;
};

// "1:08.09" as "68.09".
std::string inSeconds(const std::string& minutes) {
  const auto colon = minutes.find(':');
  return std::to_string(std::stoi(minutes.substr(0, colon)) * 60 +
                        std::stoi(minutes.substr(colon + 1, 2))) +
         minutes.substr(colon + 3);
}

// "1:08.09" and a hundredth more, "1:08.10" (within a minute).
std::string hundredthLater(const std::string& minutes) {
  const auto colon = minutes.find(':');
  const int hundredths =
      std::stoi(minutes.substr(colon + 1, 2)) * 100 + std::stoi(minutes.substr(colon + 4, 2)) + 1;
  char text[16];
  std::snprintf(text, sizeof text, "%s:%02d.%02d", minutes.substr(0, colon).c_str(),
                hundredths / 100, hundredths % 100);
  return text;
}

std::string plusOne(const std::string& n) {
  return std::to_string(std::stol(n) + 1);
}

// Record N as the moments spell it, "rN".
std::string record(const std::string& n) {
  std::string text = n;
  text.insert(text.begin(), 'r');
  return text;
}

// A short recording: the show's last second, as a lossless video.
Args lastSecond(Args more) {
  Args args{"--record", "a.mkv", "--from", "67.5"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

const PrintedBound kBounds[] = {
    {"show_length_as_printed",
     {"--record", "a.mkv", "--to", "1:09"},
     "which is ",
     [](const std::string& b) {
       return lastSecond({"--to", b});
     },
     [](const std::string& b) {
       return lastSecond({"--to", hundredthLater(b)});
     }},
    {"show_length_in_seconds",
     {"--record", "a.mkv", "--to", "99"},
     "which is ",
     [](const std::string& b) {
       return lastSecond({"--to", inSeconds(b)});
     },
     [](const std::string& b) {
       return lastSecond({"--to", inSeconds(b) + "1"});
     }},
    {"show_length_with_a_trailing_zero",
     {"--record", "a.mkv", "--to", "1:10"},
     "which is ",
     [](const std::string& b) {
       return lastSecond({"--to", b + "0"});
     },
     [](const std::string& b) {
       return lastSecond({"--to", b + "01"});
     }},
    {"final_record",
     {"--record", "a.mkv", "--from", "r5000"},
     "final record, ",
     [](const std::string& b) {
       return Args{"--record", "a.mkv", "--from", record(b)};
     },
     [](const std::string& b) {
       return Args{"--record", "a.mkv", "--from", record(plusOne(b))};
     }},
    {"screenshot_at_the_show_length",
     {"--screenshot", "1:09", "s.png"},
     "which is ",
     [](const std::string& b) {
       return Args{"--screenshot", b, "s.png", "--raw"};
     },
     [](const std::string& b) {
       return Args{"--screenshot", hundredthLater(b), "s.png", "--raw"};
     }},
    {"screenshot_final_record",
     {"--screenshot", "r5000", "s.png"},
     "final record, ",
     [](const std::string& b) {
       return Args{"--screenshot", record(b), "s.png", "--raw"};
     },
     [](const std::string& b) {
       return Args{"--screenshot", record(plusOne(b)), "s.png", "--raw"};
     }},
    {"largest_scale",
     {"--screenshot", "0", "s.png", "--scale", "0"},
     " to ",
     [](const std::string& b) {
       return Args{"--screenshot", "0", "s.png", "--scale", b};
     },
     [](const std::string& b) {
       return Args{"--screenshot", "0", "s.png", "--scale", plusOne(b)};
     }},
    {"smallest_scale",
     {"--screenshot", "0", "s.png", "--scale", "0"},
     "from ",
     [](const std::string& b) {
       return Args{"--screenshot", "0", "s.png", "--scale", b};
     },
     nullptr},
    {"most_threads",
     {"--record", "a.mkv", "--threads", "0"},
     " to ",
     [](const std::string& b) {
       return lastSecond({"--threads", b});
     },
     [](const std::string& b) {
       return lastSecond({"--threads", plusOne(b)});
     }},
    {"fewest_threads",
     {"--record", "a.mkv", "--threads", "0"},
     "from ",
     [](const std::string& b) {
       return lastSecond({"--threads", b});
     },
     nullptr},
    {"gif_frame_rate",
     {"--record", "a.gif", "--fps", "70"},
     "plays at most ",
     [](const std::string& b) { return Args{"--record", "a.gif", "--from", "67.5", "--fps", b}; },
     nullptr},
};

void PrintTo(const PrintedBound& c, std::ostream* os) {
  *os << c.label;
}

Outcome runIn(const TempDir& dir, const Args& args) {
  Launch launch = launchOf({programPath()});
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.workingDir = dir.path();
  launch.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
  return run(launch);
}

class PrintedBounds : public ::testing::TestWithParam<PrintedBound> {};

TEST_P(PrintedBounds, TheBoundAMessageNamesIsAcceptedAndTheNextValueIsNot) {
  const PrintedBound& c = GetParam();
  TempDir dir;
  const Outcome refused = runIn(dir, c.refused);
  if (refused.err.find("this build has no") != std::string::npos) GTEST_SKIP() << refused.err;
  EXPECT_NE(refused.exitCode, 0) << refused.err;
  ASSERT_EQ(refused.errLines().size(), 1u) << refused.err;
  const std::string line = refused.errLines()[0];
  const auto at = line.find(c.before);
  ASSERT_NE(at, std::string::npos) << line;
  // The bound: a number, or a time with its colon and its point.
  std::string bound;
  for (std::size_t i = at + std::strlen(c.before);
       i < line.size() &&
       (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == ':' || line[i] == '.');
       ++i)
    bound += line[i];
  while (!bound.empty() && bound.back() == '.') bound.pop_back();
  ASSERT_FALSE(bound.empty()) << line;
  {
    const Args args = c.accepted(bound);
    SCOPED_TRACE("accepted: " + testing::PrintToString(args));
    const Outcome o = runIn(dir, args);
    EXPECT_EQ(o.exitCode, 0) << "the bound in \"" << line << "\" is refused: " << o.err;
  }
  if (c.past) {
    const Args args = c.past(bound);
    SCOPED_TRACE("past: " + testing::PrintToString(args));
    const Outcome o = runIn(dir, args);
    EXPECT_NE(o.exitCode, 0) << o.err;
    ASSERT_EQ(o.errLines().size(), 1u) << o.err;
    EXPECT_NE(o.errLines()[0].find(bound), std::string::npos) << o.err;
  }
}

INSTANTIATE_TEST_SUITE_P(EachBound, PrintedBounds, ::testing::ValuesIn(kBounds),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hardening
