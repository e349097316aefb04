// The command line as a user types it: every mistake gets one line on stderr that says what is
// wrong, nothing on stdout, and exit code 2, before any work is done; help and version go to
// stdout with exit code 0; every accepted spelling is accepted.
#include "host/common/options.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "host/common/clip.hpp"
#include "host/common/help.hpp"
#include "show/timeline.hpp"
#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

// One refused command line. The args leave out the program name, which the test puts in front, and
// says is searched for as a substring, so a row may pin the whole complaint or just its telling
// part. The label becomes part of the test's name, so it has to be unique in the table and hold
// only letters, digits and underscores.
struct BadCommandLine {
  const char* label;
  std::vector<std::string> args;
  const char* says;  // part of the one line
};

// Rows that share a complaint spell it out once and shorten it elsewhere: scale_zero pins the
// range 1 to 16, while scale_word checks only that the refused value is quoted. The limits come
// from the show: its final record is 4228, so r4229 is the first one refused, and 2100 without the
// r is read as seconds, far past the length of 1:08.09, which is why that line suggests r2100. A
// change to the show's length or to its scenes therefore changes these texts too.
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
    {"screenshot_moment_word",
     {"--screenshot", "x", "f.png"},
     "--screenshot: \"x\" is not a moment of the show (seconds like 35.7"},
    {"screenshot_moment_negative", {"--screenshot", "-1", "f.png"}, "\"-1\" is not a moment"},
    {"screenshot_record_past_the_final",
     {"--screenshot", "r4229", "f.png"},
     "--screenshot: record 4229 is past the show's final record, 4228"},
    {"screenshot_seconds_past_the_end",
     {"--screenshot", "2100", "f.png"},
     "--screenshot: 2100 is past the end of the show, which is 1:08.09 long (a record is r2100)"},
    {"screenshot_moment_blank", {"--screenshot", " 5", "f.png"}, "\" 5\" is not a moment"},
    {"screenshot_without_file", {"--screenshot", "1"}, "--screenshot takes a moment and a file"},
    {"screenshot_without_anything", {"--screenshot"}, "--screenshot takes a moment and a file"},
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
     "--check-flashes and --record cannot be used together"},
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
     "1 to 7; intro --list-scenes lists every name)"},
    {"scene_number_past_the_last", {"--record", "a.mp4", "--scene", "8"}, "\"8\" is not a scene"},
    {"scene_with_from",
     {"--record", "a.mp4", "--scene", "grid", "--from", "40"},
     "--scene is a whole scene from its start to its end: leave out --from and --to"},
    {"scene_without_record", {"--scene", "grid"}, "--scene only goes with --record"},
    {"threads_zero",
     {"--record", "a.mp4", "--threads", "0"},
     "--threads: \"0\" is not a whole number from 1 to 1024"},
    {"threads_without_record", {"--threads", "4"}, "--threads only goes with --record"},
    {"for_unknown_use",
     {"--record", "a.mp4", "--for", "tv"},
     "--for: \"tv\" is not one of video-site"},
    {"for_without_record", {"--for", "video-site"}, "--for only goes with --record or --chapters"},
    {"for_with_screenshot",
     {"--screenshot", "1", "c.png", "--for", "video-site"},
     "--for only goes with --record or --chapters"},
    {"for_and_another_fps",
     {"--record", "a.mp4", "--for", "video-site", "--fps", "50"},
     "--for video-site chooses --fps 60 and --scale 9: leave out --fps"},
    {"for_and_the_same_fps",
     {"--record", "a.mp4", "--fps", "60", "--for", "video-site"},
     "--for video-site chooses --fps 60 and --scale 9: leave out --fps"},
    {"for_and_a_scale",
     {"--record", "a.mp4", "--for", "video-site", "--scale", "5"},
     "--for video-site chooses --fps 60 and --scale 9: leave out --scale"},
    {"for_without_value", {"--record", "a.mp4", "--for"}, "--for needs a value"},
    // The chapter list has no picture: --for chooses no scale there, and --scale does nothing.
    {"for_chapters_and_another_fps",
     {"--chapters", "--for", "video-site", "--fps", "50"},
     "--for video-site chooses --fps 60 for the chapters' times: leave out --fps, or leave out "
     "--for"},
    {"for_chapters_and_a_scale",
     {"--chapters", "--for", "video-site", "--scale", "3"},
     "--scale does nothing with --chapters, which prints the chapters' times"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it, a failing case would be shown as the raw bytes of the struct.
void PrintTo(const BadCommandLine& c, std::ostream* os) {
  *os << c.label;
}

class BadOptions : public ::testing::TestWithParam<BadCommandLine> {};

// Runs the real program as a child process for one row, so that the exit code, the two output
// streams and the files left behind are checked as a user would meet them, not just the parser's
// return value.
TEST_P(BadOptions, OneLineOnStderrAndExitCodeTwo) {
  const auto& c = GetParam();
  TempDir dir;  // any file a faulty parse might write lands here, not in the build tree
  Launch launch;
  launch.argv = {programPath()};
  for (const auto& a : c.args) launch.argv.push_back(a);
  // The rows name their output files without a directory, such as a.cap, so the child's working
  // directory decides where one would appear. The listing at the end of the test relies on this.
  launch.workingDir = dir.path();
  const Outcome o = run(launch);
  EXPECT_EQ(o.exitCode, 2) << o.err;
  EXPECT_EQ(o.out, "");
  const auto lines = o.errLines();
  // This has to be an ASSERT, because the checks after it read lines[0], which does not exist when
  // nothing was printed.
  ASSERT_EQ(lines.size(), 1U) << o.err;
  // Searching backwards from position 0 can match only at position 0, so this asks whether the
  // line starts with the program's name; a match further along does not count.
  EXPECT_EQ(lines[0].rfind("intro: ", 0), 0U) << lines[0];
  EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{}) << "a refused command wrote a file";
}

// The last argument turns the label into the test's name, so a failure reads as
// EachMistake/BadOptions with scale_zero in place of a bare index.
INSTANTIATE_TEST_SUITE_P(EachMistake, BadOptions, ::testing::ValuesIn(kBadCommandLines),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Options, HelpAndVersionGoToStdoutWithExitCodeZero) {
  struct Case {
    const char* arg;
    const char* says;
  };
  // Each text is one that only a real answer would hold: the help has to mention an option, here
  // --capture, and the version line has to contain the program's name followed by a space. Stderr
  // has to stay empty, so that the output can be piped without stray lines.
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
  // Besides plain values, the rows hold the spellings that are easy to break: both ends of the
  // scale's range (1 and 16), a leading zero (07), and choices in other cases (STRETCH, Linear,
  // FULL). The parser only has to accept them here; what a value turns into is checked by other
  // tests.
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
    // The parser takes main's array of writable char pointers, so the pointers are collected only
    // once argv is complete. Adding a string later could move the strings and leave the pointers
    // dangling, and argv has to outlive the call.
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    // Starts at a value the test does not expect, so the comparison with 0 below also proves that
    // parseOptions sets the exit code when it succeeds.
    int exitCode = -1;
    const auto options =
        host::parseOptions(static_cast<int>(pointers.size()), pointers.data(), exitCode);
    EXPECT_TRUE(options.has_value()) << testing::PrintToString(args);
    EXPECT_EQ(exitCode, 0) << testing::PrintToString(args);
  }
  // This is GoogleTest's shared temporary directory, not the TempDir type the other tests use, so
  // nothing clears the file away except the remove at the end of the test.
  const std::string shot = testing::TempDir() + "intro-accepted-scale.png";
  Launch launch = launchOf({programPath(), "--screenshot", "r10", shot, "--scale", "07", "--data",
                            sourceDir() + "/data"});
  const Outcome o = run(launch);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // The size proves that 07 was read as seven: 2240x1680 is 7 times 320x240. The time follows from
  // the record, as 10 periods of 1/70 s are 0.1428 s, shown as 0:00.14.
  EXPECT_EQ(oneLineSaying(o, {"intro: wrote " + shot + ": ", "record 10 at 0:00.14", "2240x1680"}),
            "");
  std::remove(shot.c_str());
}

// --for video-site chooses the upload's frame rate and size for a video; the chapter list, which
// has no picture, takes only its frame rate.
TEST(Options, ForAVideoSiteChoosesTheUploadsRateAndSize) {
  // An empty scale means that the parser must leave the scale unset, which is a different result
  // from setting it to some default.
  struct Case {
    std::vector<std::string> args;
    std::optional<int> scale;
  };
  // The first two rows differ in the file's extension and in the case of the value, and must still
  // give the same rate and scale. The third has no picture, so it must get the rate alone.
  for (const Case& c : {Case{{"--record", "a.mp4", "--for", "video-site"}, 9},
                        Case{{"--record", "a.webm", "--for", "VIDEO-SITE"}, 9},
                        Case{{"--chapters", "--for", "video-site"}, std::nullopt}}) {
    std::vector<std::string> argv{"intro"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    int exitCode = -1;
    const auto options =
        host::parseOptions(static_cast<int>(pointers.size()), pointers.data(), exitCode);
    // An ASSERT, since the lines below dereference the options, which are empty when the parser
    // refuses.
    ASSERT_TRUE(options.has_value()) << testing::PrintToString(c.args);
    EXPECT_EQ(options->framesPerSecond, 60) << testing::PrintToString(c.args);
    // Compares the optional as a whole: 9 must equal 9 for the videos, and for the chapter list
    // both sides must be empty, so a scale of any value there fails the test.
    EXPECT_EQ(options->scale, c.scale) << testing::PrintToString(c.args);
    EXPECT_EQ(options->purpose, host::Purpose::videoSite) << testing::PrintToString(c.args);
  }
}

// The option fuzzer's dictionary is written from optionWords: it must name every option --help
// and the manual page list (each of its names), and each choice of a value must be one the parser
// takes for that option, so that the fuzzer tries what a user can type.
TEST(Options, TheFuzzerDictionaryHoldsTheParsersOwnNamesAndChoices) {
  // Together, the checks below require the dictionary to equal the listed names plus the choices:
  // the loops over the help and over the names find a word missing from it, and the last loop
  // finds a word that belongs to neither. An option or choice added in one place only is caught
  // either way.
  const std::vector<std::string> words = host::optionWords();
  const std::set<std::string> inDictionary(words.begin(), words.end());
  std::set<std::string> listed;
  std::set<std::string> choices;
  // Takes its arguments by value, because it puts the program name in front and hands the parser
  // writable pointers into them. Only whether the parser accepted them is kept; the exit code is
  // dropped.
  auto parses = [](std::vector<std::string> args) {
    args.insert(args.begin(), "intro");
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    int exitCode = -1;
    return host::parseOptions(static_cast<int>(pointers.size()), pointers.data(), exitCode)
        .has_value();
  };
  for (const host::OptionHelp& option : host::optionHelp()) {
    // One help entry can hold several names joined by commas: -h,--help is split into -h and
    // --help, and both must be in the dictionary.
    std::stringstream names(option.names);
    for (std::string name; std::getline(names, name, ',');) listed.insert(name);
    // A value is taken as a list of choices only when it contains a bar. Entries with no value or
    // a single placeholder have nothing to try, so just their names are checked.
    if (option.value.find('|') == std::string::npos) continue;
    // The names are used unsplit here, as a single argument to the parser. That works only while
    // an option with choices has one name; with two, the parser would be given both joined by the
    // comma.
    const std::string name = option.names;
    std::stringstream values(option.value);
    for (std::string value; std::getline(values, value, '|');) {
      choices.insert(value);
      EXPECT_TRUE(inDictionary.count(value) == 1) << value << " of " << name;
      // In the window, or in a video for what only goes with one.
      EXPECT_TRUE(parses({name, value}) || parses({"--record", "a.mp4", name, value}))
          << name << " " << value;
    }
  }
  // A floor on the number of names, so that an empty or badly cut help table cannot let the loops
  // pass by having nothing to check.
  EXPECT_GE(listed.size(), 20U);
  for (const std::string& name : listed)
    EXPECT_EQ(inDictionary.count(name), 1U) << name << " is not in the dictionary";
  for (const std::string& word : inDictionary)
    EXPECT_TRUE(listed.count(word) == 1 || choices.count(word) == 1)
        << word << " is in the dictionary but is neither an option nor a choice of one";
}

// --flashing reaches the options it goes with, and --check-flashes is a mode of its own.
TEST(Options, FlashingAndTheFlashCheckAreParsed) {
  struct Case {
    std::vector<std::string> args;
    host::Mode mode;
    host::Flashing flashing;
  };
  // The first row, with no arguments at all, fixes the defaults: play in the window with full
  // flashing. The others show that --flashing changes the flashing and leaves the mode to
  // --check-flashes or --record, and that Reduced is taken in any case.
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

// The program's own parser on `args`, with what it said on stderr.
struct Parsed {
  // Empty when the parser refused the command line. The exit code then tells why the program would
  // stop, and keeps its -1 only if the parser did not write it.
  std::optional<host::Options> options;
  int exitCode = -1;
  std::string err;
};

// Runs the parser inside the test process, so a command line such as --record a.mp4 is judged
// without recording anything. The local argv is gone when this returns while callers still read
// the options, so the options have to own whatever text they keep, such as the output name.
Parsed parsed(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"intro"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  Parsed p;
  // GoogleTest allows one capture of stderr at a time, so this has to be paired with the
  // GetCapturedStderr below, with only the parse between them. A parse outside the pair would
  // print its complaint into the test's own output.
  testing::internal::CaptureStderr();
  p.options = host::parseOptions(static_cast<int>(pointers.size()), pointers.data(), p.exitCode);
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

// The names a user types for a scene or an option: every name the scenes are shown by, in any
// case and with spaces or dashes, reaches its scene; a slip gets the name meant; what is not close
// to any name gets no guess.
struct TypedName {
  // Two kinds of row share this type, told apart by scene. From 1 to 7 the command line must be
  // accepted and says is unused, so it may be null; with 0 it must be refused and says must be
  // set, because it is passed to a string search. The last field defaults to null, so a row that
  // forbids no text simply ends early.
  const char* label;
  std::vector<std::string> args;
  int scene;                    // the scene the --scene value names; 0: refused
  const char* says;             // refused: part of the one line
  const char* never = nullptr;  // refused: what the line must not say
};

// Adds --record because --scene is refused without it; otherwise every row would fail for that
// reason and say nothing about the name.
std::vector<std::string> sceneArgs(const char* name) {
  return {"--record", "a.mp4", "--scene", name};
}

// The accepted rows show how loosely a name is compared: case, dashes, underscores and extra
// spaces do not matter, and some of a name's words are enough, as dot-grid is for Rotating dot
// grid. The refused rows mark where guessing begins and ends: scroler is one letter short of
// scroller and gets it suggested, dotgrid gets dot-grid, but grid dot, with its words in the wrong
// order, gets no suggestion. A new scene whose name shares a word with another could change these
// results.
const TypedName kTypedNames[] = {
    {"key_title", sceneArgs("title"), 1, nullptr},
    {"key_scroller", sceneArgs("scroller"), 2, nullptr},
    {"key_orbit", sceneArgs("orbit"), 3, nullptr},
    {"key_palette", sceneArgs("palette"), 4, nullptr},
    {"key_grid", sceneArgs("grid"), 5, nullptr},
    {"key_light", sceneArgs("light"), 6, nullptr},
    {"key_zoom", sceneArgs("zoom"), 7, nullptr},
    {"number", sceneArgs("5"), 5, nullptr},
    {"number_with_a_zero", sceneArgs("07"), 7, nullptr},
    {"name_as_shown", sceneArgs("Rotating dot grid"), 5, nullptr},
    {"name_with_dashes", sceneArgs("rotating-dot-grid"), 5, nullptr},
    {"name_in_capitals_with_underscores", sceneArgs("WAVE_SCROLLER"), 2, nullptr},
    {"name_with_its_own_dash", sceneArgs("Point-light logo"), 6, nullptr},
    {"name_padded", sceneArgs("  title   card "), 1, nullptr},
    {"part_dot_grid", sceneArgs("dot-grid"), 5, nullptr},
    {"part_logo", sceneArgs("logo"), 6, nullptr},
    {"part_wave", sceneArgs("wave"), 2, nullptr},
    {"part_point_light", sceneArgs("point light"), 6, nullptr},
    {"part_blocks", sceneArgs("Blocks"), 3, nullptr},
    {"part_cycling", sceneArgs("cycling"), 4, nullptr},
    {"scene_slip", sceneArgs("scroler"), 0,
     "--scene: \"scroler\" is not a scene: did you mean scroller?"},
    {"scene_slip_in_a_name", sceneArgs("rotating-dot-gird"), 0, "did you mean rotating-dot-grid?"},
    {"scene_words_run_together", sceneArgs("dotgrid"), 0, "did you mean dot-grid?"},
    {"scene_swapped_letters", sceneArgs("ligth"), 0, "did you mean light?"},
    {"scene_far_from_every_name", sceneArgs("credits"), 0, "\"credits\" is not a scene (title",
     "did you mean"},
    {"scene_words_out_of_order", sceneArgs("grid dot"), 0, "is not a scene", "did you mean"},
    {"scene_empty", sceneArgs(""), 0, "--scene: \"\" is not a scene (", "did you mean"},
    {"scene_number_zero", sceneArgs("0"), 0, "\"0\" is not a scene (", "did you mean"},
    {"option_swapped_letters",
     {"--recrod", "a.mp4"},
     0,
     "unknown option \"--recrod\"; did you mean --record?"},
    {"option_letter_left_out", {"--fulscreen"}, 0, "did you mean --fullscreen?"},
    {"option_with_value",
     {"--flahsing=reduced"},
     0,
     "unknown option \"--flahsing=reduced\"; did you mean --flashing?"},
    {"option_one_dash", {"-scale", "2"}, 0, "did you mean --scale?"},
    {"option_almost_list_scenes", {"--list-scene"}, 0, "did you mean --list-scenes?"},
    {"option_far_from_every_name", {"--bogus"}, 0, "unknown option \"--bogus\"", "did you mean"},
    {"short_option_unknown", {"-x"}, 0, "unknown option \"-x\"", "did you mean"},
};

void PrintTo(const TypedName& c, std::ostream* os) {
  *os << c.label;
}

class TypedNames : public ::testing::TestWithParam<TypedName> {};

TEST_P(TypedNames, ReachWhatTheyNameOrTheNameMeant) {
  const TypedName& c = GetParam();
  const Parsed p = parsed(c.args);
  // The accepted rows end inside this branch. They must not reach the checks below, which expect a
  // refusal and search for says, null in those rows.
  if (c.scene != 0) {
    ASSERT_TRUE(p.options.has_value()) << p.err;
    EXPECT_EQ(p.err, "");
    const show::Step* scene = show::sceneByNumber(c.scene);
    ASSERT_NE(scene, nullptr);
    // The scene is looked up in the show's own timeline, so the expected records follow when the
    // timeline changes; just the scene numbers in the table are fixed. The end of the clip is the
    // record after the scene's last one.
    EXPECT_EQ(p.options->clip, (host::Clip{scene->firstRecord, scene->endRecord()}))
        << "the part of the show is not " << scene->name;
    return;
  }
  EXPECT_FALSE(p.options.has_value());
  EXPECT_EQ(p.exitCode, 2);
  EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
  if (c.never != nullptr) {
    EXPECT_EQ(p.err.find(c.never), std::string::npos) << p.err;
  }
  // Counting line ends catches both a second line and a line left without its end, which a search
  // for the text alone would miss.
  EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
}

INSTANTIATE_TEST_SUITE_P(EachName, TypedNames, ::testing::ValuesIn(kTypedNames),
                         [](const auto& info) { return std::string(info.param.label); });

// --screenshot takes the moments --from takes: the picture up at that moment, the final one in
// the closing delay.
TEST(Options, ScreenshotTakesTheMomentsOfFrom) {
  struct Case {
    const char* moment;
    std::uint32_t record;
  };
  // Times are cut down to the record already on screen, at 70 records a second: 30.5 s is record
  // 2135, and 35.71 s is 2499.7, so 2499. The pair 0.0142 and 0.0143 lies on either side of 1/70 s
  // (0.014286), the start of record 1. The final record, 4228, starts at 60.4 s and stays up to
  // the end, so 1:05, which would count to 4550, still gives 4228.
  const Case cases[] = {{"r0", 0},          {"r2100", 2100},  {"30", 2100},        {"0:30", 2100},
                        {"30.5", 2135},     {"0:00.0142", 0}, {"0:00.0143", 1},    {"r4228", 4228},
                        {"60.4", 4228},     {"1:05", 4228},   {"68.089557", 4228}, {"35.71s", 2499},
                        {"0m35.71s", 2499}, {"20s", 1400},    {"1m2s", 4228}};
  for (const Case& c : cases) {
    const Parsed p = parsed({"--screenshot", c.moment, "shot.png"});
    ASSERT_TRUE(p.options.has_value()) << c.moment << ": " << p.err;
    EXPECT_EQ(p.options->mode, host::Mode::screenshot);
    EXPECT_EQ(p.options->screenshotRetrace, c.record) << c.moment;
    EXPECT_EQ(p.options->output, "shot.png");
    // --from starts at the same record (in the closing delay, at its period of 1/70 s).
    if (c.record == show::kFinalRecord) continue;
    // The same text goes through both options, so the two cannot come to read a moment
    // differently: 30.5 must give 2135 as a screenshot's record and as a clip's first period.
    const Parsed from = parsed({"--record", "a.mkv", "--from", c.moment});
    ASSERT_TRUE(from.options.has_value()) << c.moment << ": " << from.err;
    EXPECT_EQ(from.options->clip.fromPeriod, c.record) << c.moment;
  }
}

// The line end is dropped, and one at the very end of the text adds no empty line, so the last
// element is the last line printed. Blank lines in between are kept, and an empty text gives an
// empty list.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --help is for people: within 80 columns, none of the parser's own notes, every option in it,
// the keys, examples that the program takes as they are written, and where the manual is.
TEST(Options, HelpIsForPeople) {
  const Outcome o = run(launchOf({programPath(), "--help"}));
  ASSERT_EQ(o.exitCode, 0) << o.err;
  const auto lines = linesOf(o.out);
  // An ASSERT, because front and back are read below and are undefined on an empty vector.
  ASSERT_FALSE(lines.empty());
  // The size counts bytes, not columns, so a character of several bytes counts more than once and
  // the limit is, if anything, stricter than 80 columns.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80U) << line;
  // The search minds the case, so ordinary words such as needs may appear in the help while the
  // parser's own Needs may not.
  for (const char* internal : {"Excludes", " x 2", "[OPTIONS]", "TEXT", "REQUIRED", "Needs"})
    EXPECT_EQ(o.out.find(internal), std::string::npos) << internal << " in:\n" << o.out;
  EXPECT_EQ(lines.front().rfind("Usage: intro", 0), 0U) << lines.front();
  EXPECT_EQ(lines.back(), "The manual: " + std::string(host::kManualPageCommand));
  EXPECT_NE(o.out.find("no sound"), std::string::npos);
  for (const host::OptionHelp& option : host::optionHelp()) {
    // "-h,--help" is listed as "-h, --help" (the line built piece by piece: g++ 12 warns wrongly
    // about the same made with +, its bug 105329).
    std::string listed;
    for (char ch : option.names) {
      listed.push_back(ch);
      if (ch == ',') listed.push_back(' ');
    }
    // The line end and two spaces tie the match to the start of an indented line, so an option
    // merely mentioned in a sentence or an example does not count as listed. The value has to
    // follow the names after a single space.
    std::string line("\n  ");
    line.append(listed);
    if (!option.value.empty()) line.append(" ").append(option.value);
    EXPECT_NE(o.out.find(line), std::string::npos) << listed << " is not listed";
  }
  // The two spaces after the keys make sure that the whole entry is matched, not the beginning of
  // a longer one.
  for (const host::KeyHelp& key : host::windowKeys())
    EXPECT_NE(o.out.find("\n  " + key.keys + "  "), std::string::npos) << key.keys;
  ASSERT_GE(host::examples().size(), 3U);
  for (const host::Example& e : host::examples()) {
    EXPECT_NE(o.out.find("\n  " + std::string(e.command) + "\n"), std::string::npos) << e.command;
    std::string command(e.command);
    // Only the part before a pipe belongs to this program. Without a pipe, find returns npos and
    // substr keeps the whole command.
    command = command.substr(0, command.find(" | "));
    std::vector<std::string> args;
    std::istringstream words(command);
    // Splits at white space alone and knows nothing of a shell's quoting, so an example with a
    // quoted argument would reach the parser in pieces, quote marks included.
    for (std::string w; words >> w;) args.push_back(w);
    ASSERT_EQ(args.front(), "intro");
    args.erase(args.begin());
    // The example is only parsed, not run, so one that records a video costs nothing and leaves no
    // file.
    const Parsed p = parsed(args);
    EXPECT_TRUE(p.options.has_value()) << e.command << ": " << p.err;
  }
}

// --list-scenes names every scene with its number, key, start and records, within 80 columns.
TEST(Options, ListScenesShowsEachSceneWithItsTimes) {
  const Outcome o = run(launchOf({programPath(), "--list-scenes"}));
  ASSERT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(o.err, "");
  for (const std::string& line : linesOf(o.out)) EXPECT_LE(line.size(), 80U) << line;
  for (const show::Step& s : show::kTimeline) {
    // The timeline also holds the pauses, which are steps but not scenes and so have no line to
    // look for.
    if (s.isPause()) continue;
    // The expected start is made with the host's own time functions, so this test checks that the
    // list agrees with the timeline, not that the time format itself is right.
    const std::string start = host::formatTime(host::periodStartNs(s.firstRecord));
    // (appended piece by piece: g++ 12 warns wrongly about "r" + text + ..., its bug 105329)
    std::string records("r");
    records.append(std::to_string(s.firstRecord)).append(" to r");
    // endRecord is one past the last record, while the list shows the last one itself: a scene
    // from 100 with an end of 200 would read r100 to r199.
    records.append(std::to_string(s.endRecord() - 1));
    std::string number(" ");
    number.append(std::to_string(s.sceneNumber)).append("  ");
    // The spaces on both sides make the key match as a separate word: the light inside Point-light
    // logo is not enough for the key light.
    std::string key(" ");
    key.append(s.key).append(" ");
    bool found = false;
    // All five parts must be on the same line, so a right time beside the wrong scene is not
    // accepted. The number, with its leading space, has to be found at position 1, which puts the
    // digit third in the line, after an indent of two.
    for (const std::string& line : linesOf(o.out))
      found =
          found || (line.find(number) == 1 && line.find(s.name) != std::string::npos &&
                    line.find(key) != std::string::npos && line.find(start) != std::string::npos &&
                    line.find(records) != std::string::npos);
    EXPECT_TRUE(found) << "no line for " << s.name << " (" << s.key << ", " << start << ", "
                       << records << ") in:\n"
                       << o.out;
  }
  // Listing the scenes is a mode of its own, so asking for a video as well must be refused like
  // any other pair of modes, with exit code 2, instead of one of them being quietly dropped.
  const Outcome both = run(launchOf({programPath(), "--list-scenes", "--record", "a.mp4"}));
  EXPECT_EQ(both.exitCode, 2) << both.err;
  EXPECT_NE(both.err.find("cannot be used together"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace hardening
