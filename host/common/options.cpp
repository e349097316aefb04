#include "host/common/options.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "host/common/help.hpp"
#include "host/common/names.hpp"
#include "host/common/output_file.hpp"
#include "host/common/startup.hpp"
#include "show/timeline.hpp"

namespace host {
namespace {

// Thrown by the checks below; the text becomes the one line the user sees.
struct BadOption {
  std::string what;
};

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// A whole number from lo to hi written as plain decimal digits, nothing else.
unsigned long wholeNumber(const std::string& text, unsigned long lo, unsigned long hi,
                          const std::string& what) {
  if (allDigits(text) && text.size() <= 9) {
    const unsigned long v = std::stoul(text);
    if (v >= lo && v <= hi) return v;
  }
  throw BadOption{what + " \"" + text + "\" is not a whole number from " + std::to_string(lo) +
                  " to " + std::to_string(hi)};
}

std::string lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

template <typename T>
T oneOf(const std::string& option, const std::string& text,
        const std::vector<std::pair<const char*, T>>& choices) {
  std::string names;
  for (const auto& [name, value] : choices) {
    if (lower(text) == name) return value;
    names += names.empty() ? "" : ", ";
    names += name;
  }
  throw BadOption{option + ": \"" + text + "\" is not one of " + names};
}

constexpr const char* kMomentForms =
    "seconds like 35.7 or 35.7s, minutes and seconds like 0:35.7 or 1m2s, or r2493 for record "
    "2493";

// The show's length as the program prints it (to the hundredth, rounded up or down): any time up
// to it lies within the show, so that the length a message names can be given back as it is.
std::uint64_t printedShowLengthNs() {
  const auto printed = parseMoment(formatTime(kShowLengthNs));
  return printed ? std::max(printed->ns, kShowLengthNs) : kShowLengthNs;
}

// A moment of the show given to `option` ("--from", "--to"), checked to lie within the show.
Moment momentOf(const std::string& option, const std::string& text) {
  const auto m = parseMoment(text);
  if (!m)
    throw BadOption{option + ": \"" + text + "\" is not a moment of the show (" + kMomentForms +
                    ")"};
  if (m->record && *m->record > show::kFinalRecord)
    throw BadOption{option + ": record " + std::to_string(*m->record) +
                    " is past the show's final record, " + std::to_string(show::kFinalRecord)};
  if (!m->record && m->ns > printedShowLengthNs())
    throw BadOption{option + ": " + text + " is past the end of the show, which is " +
                    formatTime(kShowLengthNs) + " long" +
                    (allDigits(text) ? " (a record is r" + text + ")" : std::string())};
  return *m;
}

// The scene a user names (host/common/names.hpp says how).
const show::Step& sceneNamed(const std::string& text) {
  std::string why;
  if (const show::Step* step = host::sceneNamed(text, why)) return *step;
  throw BadOption{"--scene: \"" + text + "\" " + why};
}

// The record whose picture is up at `m`: record N for rN; in the closing delay, the final one.
std::uint32_t recordUpAt(const Moment& m) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(startPeriodOf(m), show::kFinalRecord));
}

// Checks CLI11 does not make the way a user expects. The flags take no value (CLI11 would read
// "--raw=0" as "not given" and accept "--raw=yes"), and an option whose value was left out must
// not take the next option's name as its value ("--data --capture x" is a missing DIR, not a
// folder named "--capture" and a stray "x"). Which names are flags and how many values the
// others take is read from the declarations in `app`.
void rejectFlagValues(int argc, char** argv, const CLI::App& app) {
  struct Declared {
    std::string name;
    int values;  // 0 for a flag
  };
  std::vector<Declared> declared;
  for (const CLI::Option* opt : app.get_options()) {
    const int values = opt->get_type_size_max() == 0 ? 0 : opt->get_items_expected_max();
    for (const std::string& n : opt->get_lnames()) declared.push_back({"--" + n, values});
  }
  auto isOptionName = [&](std::string_view a) {
    if (a == "--") return true;  // the end of the options, never a value
    for (const auto& d : declared)
      if (a == d.name) return true;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return;
    for (const auto& d : declared) {
      if (d.values == 0) {
        const std::string_view flag = d.name;
        if (arg.size() > flag.size() && arg.substr(0, flag.size()) == flag &&
            arg[flag.size()] == '=')
          throw BadOption{d.name + " takes no value (given \"" +
                          std::string(arg.substr(flag.size() + 1)) + "\")"};
        continue;
      }
      if (arg != d.name) continue;
      for (int k = 1; k <= d.values && i + k < argc; ++k)
        if (isOptionName(argv[i + k]))
          throw BadOption{d.name + " needs a value before the option " + argv[i + k]};
    }
  }
}

// "; did you mean --record?" for "--recrod" (or "--recrod=x"), or nothing when no option is
// close.
std::string optionMeant(const std::string& typed, const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* opt : app.get_options()) {
    for (const std::string& n : opt->get_lnames()) names.push_back("--" + n);
    for (const std::string& n : opt->get_snames()) names.push_back("-" + n);
  }
  const auto meant = closestName(typed.substr(0, typed.find('=')), names);
  return meant ? "; did you mean " + *meant + "?" : "";
}

// CLI11's own wording, turned into plain sentences for the errors a user can make.
std::string explain(const CLI::ParseError& e, const CLI::App& app,
                    const std::vector<std::string>& args) {
  std::string what = e.what();
  while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    auto extras = app.remaining();
    // After "--" nothing is read as an option, so whatever follows is a stray argument.
    const bool afterEnd = !extras.empty() && extras.front() == "--";
    if (afterEnd) extras.erase(extras.begin());
    if (!extras.empty()) {
      const std::string& first = extras.front();
      if (!afterEnd && first.size() > 1 && first[0] == '-')
        return "unknown option \"" + first + "\"" + optionMeant(first, app);
      return "unexpected argument \"" + first + "\" (every value belongs to an option)";
    }
    return what;
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr) {
    const auto at = what.find(" excludes ");
    if (at == std::string::npos) return what;
    std::string first = what.substr(0, at);
    std::string second = what.substr(at + 10);
    // In the order the command line gives them.
    const auto position = [&](const std::string& name) {
      return std::find(args.begin(), args.end(), name) - args.begin();
    };
    if (position(second) < position(first)) std::swap(first, second);
    return first + " and " + second + " cannot be used together: choose one thing to do";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    const auto colon = what.find(':');
    const std::string name = what.substr(0, colon);
    if (name == "--screenshot")
      return "--screenshot takes a moment and a file name, once: --screenshot TIME FILE";
    if (what.find("At Most") != std::string::npos) return name + " is given more than once";
    if (what.find("missing") != std::string::npos) return name + " needs a value";
    return what;
  }
  return what;
}

// The groups --help and the manual page list the options in, in their order.
constexpr const char* kModeGroup =
    "What to do (one at most; with none, the show plays in a window)";
constexpr const char* kLookGroup = "How it looks";
constexpr const char* kPartGroup = "A part of the show (with --record)";
constexpr const char* kVideoGroup = "The video (with --record)";
constexpr const char* kOtherGroup = "Other";
constexpr const char* kGroupOrder[] = {kModeGroup, kLookGroup, kPartGroup, kVideoGroup,
                                       kOtherGroup};

// The words an option with a choice of values takes, in the order the help names them; the help's
// value ("4:3|square|stretch") is made from them.
template <typename T>
using Choices = std::vector<std::pair<const char*, T>>;
const Choices<Aspect> kAspects = {
    {"4:3", Aspect::fourThree}, {"square", Aspect::square}, {"stretch", Aspect::stretch}};
const Choices<Filter> kFilters = {
    {"sharp", Filter::sharp}, {"nearest", Filter::nearest}, {"linear", Filter::linear}};
const Choices<Flashing> kFlashings = {{"full", Flashing::full}, {"reduced", Flashing::reduced}};
const Choices<int> kFrameRates = {{"70", 70}, {"60", 60}, {"50", 50}};
const Choices<Purpose> kPurposes = {{"video-site", Purpose::videoSite}};

// What --for video-site chooses: the rate of a 60 Hz display, and the largest picture whose
// 2160 lines (240 each of the show's 4:3 lines at scale 9) fit a 2160-line upload, as sharp as
// the window's.
constexpr int kVideoSiteFramesPerSecond = 60;
constexpr int kVideoSiteScale = 9;

template <typename T>
std::string choiceList(const Choices<T>& choices) {
  std::string list;
  for (const auto& [name, value] : choices) list += (list.empty() ? "" : "|") + std::string(name);
  return list;
}

// The modes, in the order a command line is read for them (at most one is given).
const std::pair<const char*, Mode> kModes[] = {{"--capture", Mode::capture},
                                               {"--record", Mode::record},
                                               {"--screenshot", Mode::screenshot},
                                               {"--contact-sheet", Mode::contactSheet},
                                               {"--check-flashes", Mode::checkFlashes},
                                               {"--chapters", Mode::chapters}};

const char* modeOption(Mode mode) {
  for (const auto& [name, m] : kModes)
    if (m == mode) return name;
  return "";
}

// The whole command line, declared once, here: parseOptions reads what it declares by name, and
// optionGroups, the check of flags and values above and optionWords read the declarations
// themselves, so that the help, the manual page and the fuzzer's dictionary name exactly the
// options the parser takes. CLI11 keeps each value it read (Option::results()); the help itself is
// written by host/common/help.cpp, not by CLI11.
void declareOptions(CLI::App& app, std::function<std::string()> versionText) {
  app.name("intro");
  app.set_help_flag("-h,--help", "Print this help and exit")->group(kOtherGroup);
  app.set_version_flag("--version", std::move(versionText),
                       "Print the version, the build and the libraries' versions, and exit")
      ->group(kOtherGroup);
  auto value = [&app](const char* name, const std::string& valueName, const char* group,
                      const char* description) {
    return app.add_option(name)->description(description)->type_name(valueName)->group(group);
  };
  auto flag = [&app](const char* name, const char* group, const char* description) {
    return app.add_flag(name)->description(description)->group(group);
  };
  value("--record", "FILE", kModeGroup,
        "Write a video; the name's ending chooses the format: .mp4 (H.264), .mkv (lossless), "
        ".webm (VP9), .png (animated PNG) or .gif (for short clips)");
  value("--screenshot", "TIME FILE", kModeGroup,
        "Write the picture up at TIME (the forms of --from) to FILE.png")
      ->expected(2);
  value("--contact-sheet", "FILE", kModeGroup,
        "Write one labelled picture of each scene to FILE.png");
  value("--capture", "FILE", kModeGroup,
        "Write the raw picture stream (one 64768-byte record a retrace) to FILE, or - for "
        "standard output");
  flag("--check-flashes", kModeGroup,
       "Count the show's flashes as the window and the videos show them and print each second "
       "that has one; exit code 3 when a second has more than two");
  flag("--list-scenes", kModeGroup, "List the scenes with their names and times, and exit");
  flag("--chapters", kModeGroup,
       "Print the chapters of the video that --record makes with the same --fps, --from, --to or "
       "--scene, one \"0:00 Title card\" line each, as video sites read them from a description");
  std::vector<CLI::Option*> modes;
  for (CLI::Option* opt : app.get_options())
    if (opt->get_group() == kModeGroup) modes.push_back(opt);
  for (std::size_t i = 0; i < modes.size(); ++i)
    for (std::size_t k = i + 1; k < modes.size(); ++k) modes[i]->excludes(modes[k]);
  value("--scale", "N", kLookGroup,
        "The window's size, or the picture's in a video or a screenshot, as a multiple of "
        "320x240, 1 to 16");
  flag("--fullscreen", kLookGroup, "Start the window in fullscreen");
  value("--aspect", choiceList(kAspects), kLookGroup,
        "The window's picture shape: 4:3 (the default), square pixels, or stretched to the "
        "window");
  value("--filter", choiceList(kFilters), kLookGroup,
        "The window's scaling: sharp (the default), nearest or linear");
  value("--flashing", choiceList(kFlashings), kLookGroup,
        "The title card's full-screen flashing in the window, the videos and the flash check: "
        "full (as made, the default) or reduced (a fade and a steady light; R switches in the "
        "window)");
  flag("--raw", kLookGroup,
       "The exact 320x200 pictures, not scaled: a screenshot's indexed picture, or an animated "
       "PNG's or a GIF's frames");
  value("--from", "TIME", kPartGroup,
        "Start at TIME: seconds (35.7, 35.7s), minutes and seconds (0:35.7, 1m2s) or a record "
        "(r2493); the default is the start");
  value("--to", "TIME", kPartGroup,
        "End at TIME, in the same forms; the default is the end of the closing delay");
  value("--scene", "NAME", kPartGroup,
        "One whole scene, by its number, key or name, in any case: 5, grid, dot-grid, "
        "\"Rotating dot grid\" (see --list-scenes)");
  value("--fps", choiceList(kFrameRates), kVideoGroup,
        "Frames a second: 70 (every retrace, the default), or 60 or 50, the pictures a 60 Hz or "
        "50 Hz display shows (a .gif: at most 50, its default)");
  value("--for", choiceList(kPurposes), kVideoGroup,
        "Settings made for a use: video-site, 2880x2160 at 60 frames a second (the same as "
        "--fps 60 --scale 9), the largest size the show stays sharp at in a 2160-line upload");
  value("--threads", "N", kVideoGroup,
        "Encode on at most N threads (the default: one for each processor core)");
  value("--data", "DIR", kOtherGroup,
        "The folder that holds font.fnt and off.sin (otherwise the current folder, then beside "
        "the program, then its ../share/intro)");
}

// What the command line gave, read from the declarations by name.
class Given {
 public:
  explicit Given(CLI::App& app) : app_(app) {}
  bool operator()(const std::string& name) const { return option(name)->count() > 0; }
  // The value given to `name` (the n-th, for --screenshot's two).
  const std::string& text(const std::string& name, std::size_t n = 0) const {
    return option(name)->results().at(n);
  }

 private:
  // An undeclared name is the program's own mistake, which CLI11 reports by throwing.
  CLI::Option* option(const std::string& name) const { return app_.get_option(name); }
  CLI::App& app_;
};

// The mode and its output; the flags.
void readMode(const Given& given, Options& o) {
  for (const auto& [name, mode] : kModes) {
    if (!given(name)) continue;
    o.mode = mode;
    break;
  }
  if (o.mode == Mode::screenshot) {
    o.screenshotRetrace = recordUpAt(momentOf("--screenshot", given.text("--screenshot", 0)));
    o.output = given.text("--screenshot", 1);
  } else if (o.mode == Mode::capture || o.mode == Mode::record || o.mode == Mode::contactSheet) {
    o.output = given.text(modeOption(o.mode));
  }
  o.raw = given("--raw");
  o.fullscreen = given("--fullscreen");
  if (o.raw && o.mode != Mode::screenshot && o.mode != Mode::record)
    throw BadOption{"--raw only goes with --screenshot or --record"};
}

// A part of the show, its frame rate and the encoding threads, which only a video takes (and the
// chapter list, but the threads).
void readPart(const Given& given, Options& o) {
  for (const std::string option : {"--fps", "--from", "--to", "--scene", "--for", "--threads"})
    if (given(option) && o.mode != Mode::record &&
        (o.mode != Mode::chapters || option == "--threads"))
      throw BadOption{option + " only goes with --record" +
                      (option == "--threads" ? "" : " or --chapters")};
  if (given("--fps")) o.framesPerSecond = oneOf<int>("--fps", given.text("--fps"), kFrameRates);
  if (given("--for")) {
    o.purpose = oneOf<Purpose>("--for", given.text("--for"), kPurposes);
    // What it chooses is not half overridden: one of the two given as well is refused. The
    // chapter list has no picture, so there it chooses no scale (and --scale does nothing, which
    // is told below).
    const std::string fps = "--fps " + std::to_string(kVideoSiteFramesPerSecond);
    if (o.mode == Mode::record) {
      for (const char* option : {"--fps", "--scale"})
        if (given(option))
          throw BadOption{"--for video-site chooses " + fps + " and --scale " +
                          std::to_string(kVideoSiteScale) + ": leave out " + option +
                          ", or leave out --for and give both yourself"};
    } else if (given("--fps")) {
      throw BadOption{"--for video-site chooses " + fps +
                      " for the chapters' times: leave out --fps, or leave out --for"};
    }
    o.framesPerSecond = kVideoSiteFramesPerSecond;
    if (o.mode == Mode::record) o.scale = kVideoSiteScale;  // the chapter list has no picture
  }
  if (given("--threads"))
    o.threads = static_cast<int>(wholeNumber(given.text("--threads"), 1, 1024, "--threads:"));
  if (given("--scene")) {
    if (given("--from") || given("--to"))
      throw BadOption{
          "--scene is a whole scene from its start to its end: leave out --from and --to"};
    const show::Step& step = sceneNamed(given.text("--scene"));
    o.clip = {step.firstRecord, step.endRecord()};
  }
  if (given("--from")) {
    const std::uint64_t period = startPeriodOf(momentOf("--from", given.text("--from")));
    o.clip.fromPeriod = static_cast<std::uint32_t>(std::min<std::uint64_t>(period, kShowPeriods));
  }
  if (given("--to")) {
    const std::uint64_t period = endPeriodOf(momentOf("--to", given.text("--to")));
    o.clip.toPeriod = static_cast<std::uint32_t>(std::min<std::uint64_t>(period, kShowPeriods));
  }
  if (o.clip.fromPeriod >= o.clip.toPeriod)
    throw BadOption{
        (given("--from") ? "--from " + given.text("--from") : std::string("the start")) +
        " is not before " +
        (given("--to") ? "--to " + given.text("--to") : std::string("the end")) +
        ": the part of the show would be empty"};
}

// Options that would do nothing in the chosen mode are refused, so that nobody waits for what
// they cannot do.
void refuseWhatDoesNothing(const Given& given, const Options& o) {
  if (o.mode != Mode::play) {
    const std::string modeName = modeOption(o.mode);
    for (const char* option : {"--fullscreen", "--aspect", "--filter"})
      if (given(option))
        throw BadOption{std::string(option) + " only applies to the window; it does nothing with " +
                        modeName};
    if (o.mode == Mode::capture && given("--scale"))
      throw BadOption{"--scale does nothing with --capture, which writes the show's own records"};
    if (o.mode == Mode::chapters && (given("--scale") || given("--flashing")))
      throw BadOption{std::string(given("--scale") ? "--scale" : "--flashing") +
                      " does nothing with --chapters, which prints the chapters' times"};
    if (o.mode == Mode::checkFlashes && given("--scale"))
      throw BadOption{
          "--scale does nothing with --check-flashes, which counts the 320x200 "
          "pictures"};
  }
}

// The flashing, then the output's name.
void readFlashingAndOutput(const Given& given, Options& o) {
  if (given("--flashing")) {
    o.flashing = oneOf<Flashing>("--flashing", given.text("--flashing"), kFlashings);
    if (o.mode == Mode::capture || o.mode == Mode::screenshot || o.mode == Mode::contactSheet)
      throw BadOption{
          "--flashing goes with the window, --record and --check-flashes; the capture, the "
          "screenshot and the contact sheet are always the show's own pictures"};
  }
  if (o.mode != Mode::play && o.mode != Mode::checkFlashes && o.mode != Mode::chapters &&
      o.output.empty())
    throw BadOption{"the output file name is empty"};
}

// How it looks and where the data files are.
void readLook(const Given& given, Options& o) {
  if (given("--scale"))
    o.scale = static_cast<int>(wholeNumber(given.text("--scale"), 1, 16, "--scale:"));
  if (given("--aspect")) o.aspect = oneOf<Aspect>("--aspect", given.text("--aspect"), kAspects);
  if (given("--filter")) o.filter = oneOf<Filter>("--filter", given.text("--filter"), kFilters);
  if (given("--data")) {
    const std::string& dir = given.text("--data");
    if (dir.empty()) throw BadOption{"--data: the directory name is empty"};
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
      throw BadOption{"--data: directory " + dir + ": " + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) throw BadOption{"--data: " + dir + " is not a directory"};
    o.dataDir = dir;
  }
}

}  // namespace

std::vector<OptionGroupHelp> optionGroups() {
  CLI::App app;
  declareOptions(app, [] { return std::string(); });
  std::vector<OptionGroupHelp> groups;
  std::size_t listed = 0;
  for (const char* title : kGroupOrder) {
    OptionGroupHelp group{title, {}};
    for (const CLI::Option* opt : app.get_options())
      if (opt->get_group() == title)
        group.options.push_back(
            {opt->get_name(false, true), opt->get_type_name(), opt->get_description()});
    listed += group.options.size();
    groups.push_back(std::move(group));
  }
  if (listed != app.get_options().size())
    throw std::logic_error("an option of the command line is in no group of the help");
  return groups;
}

std::vector<OptionHelp> optionHelp() {
  std::vector<OptionHelp> help;
  for (const auto& group : optionGroups())
    help.insert(help.end(), group.options.begin(), group.options.end());
  return help;
}

std::vector<std::string> optionWords() {
  CLI::App app;
  declareOptions(app, [] { return std::string(); });
  std::vector<std::string> words;
  for (const CLI::Option* opt : app.get_options()) {
    for (const std::string& n : opt->get_snames()) words.push_back("-" + n);
    for (const std::string& n : opt->get_lnames()) words.push_back("--" + n);
  }
  for (const CLI::Option* opt : app.get_options()) {
    const std::string value = opt->get_type_name();
    if (value.find('|') == std::string::npos) continue;
    for (std::size_t at = 0; at <= value.size();) {
      const std::size_t bar = std::min(value.find('|', at), value.size());
      words.push_back(value.substr(at, bar - at));
      at = bar + 1;
    }
  }
  return words;
}

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode,
                                    std::span<const LibraryVersionQuery> libraries) {
  Options o;
  CLI::App app;
  declareOptions(app, [libraries] { return versionReport(libraries); });
  const Given given(app);
  try {
    rejectFlagValues(argc, argv, app);
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      errno = 0;
      std::cout << helpText();
      exitCode = printedToStandardOutput(0, "the help");
      return std::nullopt;
    } catch (const CLI::CallForVersion& e) {
      errno = 0;
      exitCode = printedToStandardOutput(app.exit(e), "the version");
      return std::nullopt;
    } catch (const CLI::ParseError& e) {
      throw BadOption{explain(e, app, std::vector<std::string>(argv, argv + argc))};
    }
    if (given("--list-scenes")) {
      errno = 0;
      std::cout << sceneList();
      exitCode = printedToStandardOutput(0, "the scene list");
      return std::nullopt;
    }
    readMode(given, o);
    readPart(given, o);
    refuseWhatDoesNothing(given, o);
    readFlashingAndOutput(given, o);
    readLook(given, o);
  } catch (const BadOption& e) {
    std::fprintf(stderr, "intro: %s (see intro --help)\n", e.what.c_str());
    exitCode = 2;
    return std::nullopt;
  }
  exitCode = 0;
  return o;
}

}  // namespace host
