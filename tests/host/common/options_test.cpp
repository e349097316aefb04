// The command line as a user types it: every mistake gets one line on stderr that says what is
// wrong, nothing on stdout, and exit code 2, before any work is done; help and version go to
// stdout with exit code 0; every accepted spelling is accepted.
#include "host/common/options.hpp"

#include <gtest/gtest.h>

#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

struct BadCommandLine {
  const char* label;
  std::vector<std::string> args;
  const char* says;  // part of the one line
};

const BadCommandLine kBadCommandLines[] = {
    {"unknown_option", {"--bogus"}, "unknown option \"--bogus\""},
    {"unknown_short_option", {"-x"}, "unknown option \"-x\""},
    {"stray_argument", {"show.cap"}, "unexpected argument \"show.cap\""},
    {"value_after_capture_file", {"--capture", "a.cap", "b.cap"}, "unexpected argument \"b.cap\""},
    {"scale_zero", {"--scale", "0"}, "--scale: \"0\" is not a whole number from 1 to 16"},
    {"scale_word", {"--scale", "abc"}, "--scale: \"abc\""},
    {"scale_too_big", {"--scale", "99"}, "--scale: \"99\""},
    {"scale_fraction", {"--scale", "2.5"}, "--scale: \"2.5\""},
    {"scale_signed", {"--scale", "+2"}, "--scale: \"+2\""},
    {"scale_huge", {"--scale", "99999999999999999999"}, "--scale: \"99999999999999999999\""},
    {"scale_without_value", {"--scale"}, "--scale needs a value"},
    {"scale_twice", {"--scale", "2", "--scale", "3"}, "--scale is given more than once"},
    {"aspect_unknown", {"--aspect", "bogus"}, "--aspect: \"bogus\" is not one of 4:3, square"},
    {"aspect_as_number", {"--aspect", "1"}, "--aspect: \"1\""},
    {"aspect_without_value", {"--aspect"}, "--aspect needs a value"},
    {"filter_unknown", {"--filter", "bogus"}, "--filter: \"bogus\" is not one of sharp, nearest"},
    {"filter_as_number", {"--filter", "0"}, "--filter: \"0\""},
    {"data_missing_directory", {"--data", "/nonexistent"}, "--data: directory /nonexistent"},
    {"data_is_a_file", {"--data", "/dev/null"}, "--data: /dev/null is not a directory"},
    {"data_empty", {"--data", ""}, "--data: the directory name is empty"},
    {"data_without_value", {"--data"}, "--data needs a value"},
    {"screenshot_retrace_word", {"--screenshot", "x", "f.png"}, "--screenshot: retrace \"x\""},
    {"screenshot_retrace_negative", {"--screenshot", "-1", "f.png"}, "retrace \"-1\""},
    {"screenshot_retrace_past_end",
     {"--screenshot", "4229", "f.png"},
     "retrace \"4229\" is not a whole number from 0 to 4228"},
    {"screenshot_retrace_blank", {"--screenshot", " 5", "f.png"}, "retrace \" 5\""},
    {"screenshot_without_file", {"--screenshot", "1"}, "--screenshot takes a retrace number"},
    {"screenshot_without_anything", {"--screenshot"}, "--screenshot takes a retrace number"},
    {"capture_without_value", {"--capture"}, "--capture needs a value"},
    {"data_value_left_out",
     {"--data", "--capture", "x.cap"},
     "--data needs a value before the option --capture"},
    {"capture_value_is_the_end_of_options",
     {"--capture", "--"},
     "--capture needs a value before the option --"},
    {"option_after_the_end_of_options",
     {"--", "--capture", "x.cap"},
     "unexpected argument \"--capture\""},
    {"screenshot_file_left_out",
     {"--screenshot", "5", "--raw"},
     "--screenshot needs a value before the option --raw"},
    {"capture_empty_name", {"--capture", ""}, "the output file name is empty"},
    {"capture_twice", {"--capture", "a", "--capture", "b"}, "--capture is given more than once"},
    {"record_without_value", {"--record"}, "--record needs a value"},
    {"contact_sheet_without_value", {"--contact-sheet"}, "--contact-sheet needs a value"},
    {"capture_and_record",
     {"--capture", "a.cap", "--record", "b.mp4"},
     "--capture and --record cannot be used together"},
    {"record_and_screenshot",
     {"--record", "b.mp4", "--screenshot", "1", "c.png"},
     "cannot be used together"},
    {"screenshot_and_contact_sheet",
     {"--screenshot", "1", "c.png", "--contact-sheet", "d.png"},
     "cannot be used together"},
    {"raw_alone", {"--raw"}, "--raw only goes with --screenshot"},
    {"raw_with_contact_sheet",
     {"--raw", "--contact-sheet", "s.png"},
     "--raw only goes with --screenshot or --record"},
    {"raw_with_capture", {"--raw", "--capture", "a.cap"}, "--raw only goes with --screenshot"},
    {"flag_with_value", {"--fullscreen=3"}, "--fullscreen takes no value"},
    {"raw_with_value", {"--raw=0", "--screenshot", "1", "c.png"}, "--raw takes no value"},
    {"flashing_unknown",
     {"--flashing", "some"},
     "--flashing: \"some\" is not one of full, reduced"},
    {"flashing_without_value", {"--flashing"}, "--flashing needs a value"},
    {"flashing_value_left_out",
     {"--flashing", "--check-flashes"},
     "--flashing needs a value before the option --check-flashes"},
    {"flashing_with_capture",
     {"--flashing", "reduced", "--capture", "a.cap"},
     "--flashing goes with the window, --record and --check-flashes"},
    {"flashing_with_screenshot",
     {"--screenshot", "1", "c.png", "--flashing", "full"},
     "the screenshot and the contact sheet are always the show's own pictures"},
    {"flashing_with_contact_sheet",
     {"--contact-sheet", "d.png", "--flashing", "reduced"},
     "--flashing goes with the window"},
    {"check_flashes_and_record",
     {"--check-flashes", "--record", "b.mp4"},
     "--record and --check-flashes cannot be used together"},
    {"check_flashes_with_value", {"--check-flashes=yes"}, "--check-flashes takes no value"},
    {"check_flashes_with_scale",
     {"--check-flashes", "--scale", "2"},
     "--scale does nothing with --check-flashes"},
    {"check_flashes_with_fullscreen",
     {"--check-flashes", "--fullscreen"},
     "--fullscreen only applies to the window; it does nothing with --check-flashes"},
    {"fps_unknown", {"--record", "a.mp4", "--fps", "30"}, "--fps: \"30\" is not one of 70, 60, 50"},
    {"fps_fraction", {"--record", "a.mp4", "--fps", "59.94"}, "--fps: \"59.94\""},
    {"fps_without_record", {"--fps", "60"}, "--fps only goes with --record"},
    {"fps_with_screenshot",
     {"--screenshot", "1", "c.png", "--fps", "60"},
     "--fps only goes with --record"},
    {"from_not_a_moment",
     {"--record", "a.mp4", "--from", "soon"},
     "--from: \"soon\" is not a moment of the show (seconds like 35.7"},
    {"from_seconds_of_a_minute",
     {"--record", "a.mp4", "--from", "0:75"},
     "--from: \"0:75\" is not a moment of the show"},
    {"from_record_past_the_final",
     {"--record", "a.mp4", "--from", "r4229"},
     "--from: record 4229 is past the show's final record, 4228"},
    {"to_past_the_end",
     {"--record", "a.mp4", "--to", "1:09"},
     "--to: 1:09 is past the end of the show, which is 1:08.09 long"},
    {"from_after_to",
     {"--record", "a.mp4", "--from", "40", "--to", "35"},
     "--from 40 is not before --to 35: the part of the show would be empty"},
    {"to_at_the_start", {"--record", "a.mp4", "--to", "r0"}, "the start is not before --to r0"},
    {"from_at_the_end",
     {"--record", "a.mp4", "--from", "68.089557"},
     "--from 68.089557 is not before the end"},
    {"from_without_record", {"--from", "3"}, "--from only goes with --record"},
    {"to_value_left_out",
     {"--record", "a.mp4", "--to", "--fps", "60"},
     "--to needs a value before the option --fps"},
    {"scene_unknown",
     {"--record", "a.mp4", "--scene", "credits"},
     "--scene: \"credits\" is not a scene (title, scroller, orbit, palette, grid, light, zoom, or "
     "1 to 7)"},
    {"scene_number_past_the_last", {"--record", "a.mp4", "--scene", "8"}, "\"8\" is not a scene"},
    {"scene_with_from",
     {"--record", "a.mp4", "--scene", "grid", "--from", "40"},
     "--scene is a whole scene from its start to its end: leave out --from and --to"},
    {"scene_without_record", {"--scene", "grid"}, "--scene only goes with --record"},
    {"threads_zero",
     {"--record", "a.mp4", "--threads", "0"},
     "--threads: \"0\" is not a whole number from 1 to 1024"},
    {"threads_without_record", {"--threads", "4"}, "--threads only goes with --record"},
};

void PrintTo(const BadCommandLine& c, std::ostream* os) {
  *os << c.label;
}

class BadOptions : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(BadOptions, OneLineOnStderrAndExitCodeTwo) {
  const auto& c = GetParam();
  TempDir dir;  // any file a faulty parse might write lands here, not in the build tree
  Launch launch;
  launch.argv = {programPath()};
  for (const auto& a : c.args) launch.argv.push_back(a);
  launch.workingDir = dir.path();
  const Outcome o = run(launch);
  EXPECT_EQ(o.exitCode, 2) << o.err;
  EXPECT_EQ(o.out, "");
  const auto lines = o.errLines();
  ASSERT_EQ(lines.size(), 1U) << o.err;
  EXPECT_EQ(lines[0].rfind("intro: ", 0), 0U) << lines[0];
  EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{}) << "a refused command wrote a file";
}

INSTANTIATE_TEST_SUITE_P(EachMistake, BadOptions, ::testing::ValuesIn(kBadCommandLines),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Options, HelpAndVersionGoToStdoutWithExitCodeZero) {
  struct Case {
    const char* arg;
    const char* says;
  };
  for (const Case c : {Case{"--help", "--capture"}, Case{"--version", "intro "}}) {
    const Outcome o = run(launchOf({programPath(), c.arg}));
    EXPECT_EQ(o.exitCode, 0) << c.arg;
    EXPECT_EQ(o.err, "") << c.arg;
    EXPECT_NE(o.out.find(c.says), std::string::npos) << c.arg << ": " << o.out;
  }
}

// Each accepted spelling of each value goes through. The window's options belong to playing in a
// window, so they are parsed here in the program's own parser; --scale and --data also go with a
// screenshot, which a run of the program shows.
TEST(Options, AcceptedValuesAreTaken) {
  const std::vector<std::vector<std::string>> accepted = {
      {"--scale", "1", "--aspect", "4:3", "--filter", "sharp"},
      {"--scale", "16", "--aspect", "square", "--filter", "nearest", "--fullscreen"},
      {"--scale", "07", "--aspect", "STRETCH", "--filter", "Linear", "--data",
       sourceDir() + "/data"},
      {"--flashing", "reduced", "--fullscreen"},
      {"--flashing", "FULL"},
      {"--check-flashes", "--flashing", "reduced"},
      {"--record", "a.mp4", "--flashing", "reduced", "--fps", "60"},
  };
  for (const auto& args : accepted) {
    std::vector<std::string> argv{"intro"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    int exitCode = -1;
    const auto options =
        host::parseOptions(static_cast<int>(pointers.size()), pointers.data(), exitCode);
    EXPECT_TRUE(options.has_value()) << testing::PrintToString(args);
    EXPECT_EQ(exitCode, 0) << testing::PrintToString(args);
  }
  const std::string shot = testing::TempDir() + "intro-accepted-scale.png";
  Launch launch = launchOf({programPath(), "--screenshot", "10", shot, "--scale", "07", "--data",
                            sourceDir() + "/data"});
  const Outcome o = run(launch);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  std::remove(shot.c_str());
}

// --flashing reaches the options it goes with, and --check-flashes is a mode of its own.
TEST(Options, FlashingAndTheFlashCheckAreParsed) {
  struct Case {
    std::vector<std::string> args;
    host::Mode mode;
    host::Flashing flashing;
  };
  const Case cases[] = {
      {{}, host::Mode::play, host::Flashing::full},
      {{"--flashing", "reduced"}, host::Mode::play, host::Flashing::reduced},
      {{"--check-flashes"}, host::Mode::checkFlashes, host::Flashing::full},
      {{"--check-flashes", "--flashing", "Reduced"},
       host::Mode::checkFlashes,
       host::Flashing::reduced},
      {{"--record", "a.webm", "--flashing", "reduced"},
       host::Mode::record,
       host::Flashing::reduced},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{"intro"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    int exitCode = -1;
    const auto options =
        host::parseOptions(static_cast<int>(pointers.size()), pointers.data(), exitCode);
    ASSERT_TRUE(options.has_value()) << testing::PrintToString(c.args);
    EXPECT_EQ(options->mode, c.mode) << testing::PrintToString(c.args);
    EXPECT_EQ(options->flashing, c.flashing) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace hardening
