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
// folder named "--capture" and a stray "x").
void rejectFlagValues(int argc, char** argv) {
  static constexpr std::string_view kFlags[] = {"--raw",        "--fullscreen", "--check-flashes",
                                                "--chapters",   "--help",       "--version",
                                                "--list-scenes"};
  struct ValueOption {
    std::string_view name;
    int values;
  };
  static constexpr ValueOption kValueOptions[] = {
      {"--capture", 1}, {"--record", 1},  {"--screenshot", 2}, {"--contact-sheet", 1},
      {"--scale", 1},   {"--aspect", 1},  {"--filter", 1},     {"--data", 1},
      {"--fps", 1},     {"--from", 1},    {"--to", 1},         {"--scene", 1},
      {"--threads", 1}, {"--flashing", 1}};
  auto isOptionName = [&](std::string_view a) {
    if (a == "--") return true;  // the end of the options, never a value
    for (std::string_view f : kFlags)
      if (a == f) return true;
    for (const auto& v : kValueOptions)
      if (a == v.name) return true;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return;
    for (const auto& v : kValueOptions) {
      if (arg != v.name) continue;
      for (int k = 1; k <= v.values && i + k < argc; ++k)
        if (isOptionName(argv[i + k]))
          throw BadOption{std::string(v.name) + " needs a value before the option " + argv[i + k]};
    }
    for (std::string_view flag : kFlags)
      if (arg.size() > flag.size() && arg.substr(0, flag.size()) == flag && arg[flag.size()] == '=')
        throw BadOption{std::string(flag) + " takes no value (given \"" +
                        std::string(arg.substr(flag.size() + 1)) + "\")"};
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

// The options' values as CLI11 reads them, before they are checked and turned into Options.
struct OptionTexts {
  std::string capture;
  std::string record;
  std::vector<std::string> screenshot;
  std::string contactSheet;
  std::string scale;
  std::string aspect;
  std::string filter;
  std::string dataDir;
  std::string fps;
  std::string from;
  std::string to;
  std::string scene;
  std::string threads;
  std::string flashing;
  bool checkFlashes = false;
  bool listScenes = false;
  bool chapters = false;
};

struct DeclaredOptions {
  CLI::Option* capture;
  CLI::Option* record;
  CLI::Option* screenshot;
  CLI::Option* contactSheet;
  CLI::Option* scale;
  CLI::Option* aspect;
  CLI::Option* filter;
  CLI::Option* data;
  CLI::Option* fps;
  CLI::Option* from;
  CLI::Option* to;
  CLI::Option* scene;
  CLI::Option* threads;
  CLI::Option* checkFlashes;
  CLI::Option* flashing;
  CLI::Option* listScenes;
  CLI::Option* chapters;
};

// The groups --help and the manual page list the options in, in their order.
constexpr const char* kModeGroup =
    "What to do (one at most; with none, the show plays in a window)";
constexpr const char* kLookGroup = "How it looks";
constexpr const char* kPartGroup = "A part of the show (with --record)";
constexpr const char* kVideoGroup = "The video (with --record)";
constexpr const char* kOtherGroup = "Other";
constexpr const char* kGroupOrder[] = {kModeGroup, kLookGroup, kPartGroup, kVideoGroup,
                                       kOtherGroup};

// The whole command line, declared once: parseOptions reads it, optionGroups describes it for
// --help and the manual page, so that neither names an option the parser does not take. The
// help itself is written by host/common/help.cpp, not by CLI11.
DeclaredOptions declareOptions(CLI::App& app, OptionTexts& t, Options& o,
                               std::function<std::string()> versionText) {
  app.name("intro");
  app.set_help_flag("-h,--help", "Print this help and exit")->group(kOtherGroup);
  app.set_version_flag("--version", std::move(versionText),
                       "Print the version, the build and the libraries' versions, and exit")
      ->group(kOtherGroup);
  DeclaredOptions d{};
  d.record = app.add_option("--record", t.record,
                            "Write a video; the name's ending chooses the format: .mp4 (H.264), "
                            ".mkv (lossless), .webm (VP9), .png (animated PNG) or .gif (for short "
                            "clips)")
                 ->type_name("FILE")
                 ->group(kModeGroup);
  d.screenshot = app.add_option("--screenshot", t.screenshot,
                                "Write the picture up at TIME (the forms of --from) to FILE.png")
                     ->expected(2)
                     ->type_name("TIME FILE")
                     ->group(kModeGroup);
  d.contactSheet = app.add_option("--contact-sheet", t.contactSheet,
                                  "Write one labelled picture of each scene to FILE.png")
                       ->type_name("FILE")
                       ->group(kModeGroup);
  d.capture = app.add_option("--capture", t.capture,
                             "Write the raw picture stream (one 64768-byte record a retrace) to "
                             "FILE, or - for standard output")
                  ->type_name("FILE")
                  ->group(kModeGroup);
  d.checkFlashes = app.add_flag("--check-flashes", t.checkFlashes,
                                "Count the show's flashes as the window and the videos show them "
                                "and print each second that has one; exit code 3 when a second "
                                "has more than two")
                       ->group(kModeGroup);
  d.listScenes = app.add_flag("--list-scenes", t.listScenes,
                              "List the scenes with their names and times, and exit")
                     ->group(kModeGroup);
  d.chapters = app.add_flag("--chapters", t.chapters,
                            "Print the chapters of the video that --record makes with the same "
                            "--fps, --from, --to or --scene, one \"0:00 Title card\" line each, as "
                            "video sites read them from a description")
                   ->group(kModeGroup);
  const std::vector<CLI::Option*> modes = {
      d.capture, d.record, d.screenshot, d.contactSheet, d.checkFlashes, d.listScenes, d.chapters};
  for (std::size_t i = 0; i < modes.size(); ++i)
    for (std::size_t k = i + 1; k < modes.size(); ++k) modes[i]->excludes(modes[k]);
  d.scale = app.add_option("--scale", t.scale,
                           "The window's size, or the picture's in a video or a screenshot, as a "
                           "multiple of 320x240, 1 to 16")
                ->type_name("N")
                ->group(kLookGroup);
  app.add_flag("--fullscreen", o.fullscreen, "Start the window in fullscreen")->group(kLookGroup);
  d.aspect = app.add_option("--aspect", t.aspect,
                            "The window's picture shape: 4:3 (the default), square pixels, or "
                            "stretched to the window")
                 ->type_name("4:3|square|stretch")
                 ->group(kLookGroup);
  d.filter = app.add_option("--filter", t.filter,
                            "The window's scaling: sharp (the default), nearest or linear")
                 ->type_name("sharp|nearest|linear")
                 ->group(kLookGroup);
  d.flashing = app.add_option("--flashing", t.flashing,
                              "The title card's full-screen flashing in the window, the videos "
                              "and the flash check: full (as made, the default) or reduced (a "
                              "fade and a steady light; R switches in the window)")
                   ->type_name("full|reduced")
                   ->group(kLookGroup);
  app.add_flag("--raw", o.raw,
               "The exact 320x200 pictures, not scaled: a screenshot's indexed picture, or an "
               "animated PNG's or a GIF's frames")
      ->group(kLookGroup);
  d.from = app.add_option("--from", t.from,
                          "Start at TIME: seconds (35.7, 35.7s), minutes and seconds (0:35.7, "
                          "1m2s) or a record (r2493); the default is the start")
               ->type_name("TIME")
               ->group(kPartGroup);
  d.to = app.add_option("--to", t.to,
                        "End at TIME, in the same forms; the default is the end of the closing "
                        "delay")
             ->type_name("TIME")
             ->group(kPartGroup);
  d.scene = app.add_option("--scene", t.scene,
                           "One whole scene, by its number, key or name, in any case: 5, grid, "
                           "dot-grid, \"Rotating dot grid\" (see --list-scenes)")
                ->type_name("NAME")
                ->group(kPartGroup);
  d.fps = app.add_option("--fps", t.fps,
                         "Frames a second: 70 (every retrace, the default), or 60 or 50, the "
                         "pictures a 60 Hz or 50 Hz display shows (a .gif: at most 50, its "
                         "default)")
              ->type_name("70|60|50")
              ->group(kVideoGroup);
  d.threads = app.add_option("--threads", t.threads,
                             "Encode on at most N threads (the default: one for each processor "
                             "core)")
                  ->type_name("N")
                  ->group(kVideoGroup);
  d.data = app.add_option("--data", t.dataDir,
                          "The folder that holds font.fnt and off.sin (otherwise the current "
                          "folder, then beside the program, then its ../share/intro)")
               ->type_name("DIR")
               ->group(kOtherGroup);
  return d;
}

}  // namespace

std::vector<OptionGroupHelp> optionGroups() {
  CLI::App app;
  OptionTexts texts;
  Options o;
  declareOptions(app, texts, o, [] { return std::string(); });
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

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode,
                                    std::span<const LibraryVersionQuery> libraries) {
  Options o;
  CLI::App app;
  OptionTexts texts;
  const DeclaredOptions d =
      declareOptions(app, texts, o, [libraries] { return versionReport(libraries); });
  try {
    rejectFlagValues(argc, argv);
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
    if (texts.listScenes) {
      errno = 0;
      std::cout << sceneList();
      exitCode = printedToStandardOutput(0, "the scene list");
      return std::nullopt;
    }
    if (d.capture->count() > 0) {
      o.mode = Mode::capture;
      o.output = texts.capture;
    } else if (d.record->count() > 0) {
      o.mode = Mode::record;
      o.output = texts.record;
    } else if (d.screenshot->count() > 0) {
      o.mode = Mode::screenshot;
      o.screenshotRetrace = recordUpAt(momentOf("--screenshot", texts.screenshot[0]));
      o.output = texts.screenshot[1];
    } else if (d.contactSheet->count() > 0) {
      o.mode = Mode::contactSheet;
      o.output = texts.contactSheet;
    } else if (texts.checkFlashes) {
      o.mode = Mode::checkFlashes;
    } else if (texts.chapters) {
      o.mode = Mode::chapters;
    }
    if (o.raw && o.mode != Mode::screenshot && o.mode != Mode::record)
      throw BadOption{"--raw only goes with --screenshot or --record"};
    for (const auto* option : {d.fps, d.from, d.to, d.scene, d.threads})
      if (option->count() > 0 && o.mode != Mode::record &&
          (o.mode != Mode::chapters || option == d.threads))
        throw BadOption{option->get_name() + " only goes with --record" +
                        (option == d.threads ? "" : " or --chapters")};
    if (d.fps->count() > 0)
      o.framesPerSecond = oneOf<int>("--fps", texts.fps, {{"70", 70}, {"60", 60}, {"50", 50}});
    if (d.threads->count() > 0)
      o.threads = static_cast<int>(wholeNumber(texts.threads, 1, 1024, "--threads:"));
    if (d.scene->count() > 0) {
      if (d.from->count() > 0 || d.to->count() > 0)
        throw BadOption{
            "--scene is a whole scene from its start to its end: leave out --from and --to"};
      const show::Step& step = sceneNamed(texts.scene);
      o.clip = {step.firstRecord, step.endRecord()};
    }
    if (d.from->count() > 0) {
      const std::uint64_t period = startPeriodOf(momentOf("--from", texts.from));
      o.clip.fromPeriod = static_cast<std::uint32_t>(std::min<std::uint64_t>(period, kShowPeriods));
    }
    if (d.to->count() > 0) {
      const std::uint64_t period = endPeriodOf(momentOf("--to", texts.to));
      o.clip.toPeriod = static_cast<std::uint32_t>(std::min<std::uint64_t>(period, kShowPeriods));
    }
    if (o.clip.fromPeriod >= o.clip.toPeriod)
      throw BadOption{(d.from->count() > 0 ? "--from " + texts.from : std::string("the start")) +
                      " is not before " +
                      (d.to->count() > 0 ? "--to " + texts.to : std::string("the end")) +
                      ": the part of the show would be empty"};
    // Options that would do nothing in the chosen mode are refused, so that nobody waits for
    // what they cannot do.
    if (o.mode != Mode::play) {
      const char* modeName = o.mode == Mode::capture        ? "--capture"
                             : o.mode == Mode::record       ? "--record"
                             : o.mode == Mode::screenshot   ? "--screenshot"
                             : o.mode == Mode::contactSheet ? "--contact-sheet"
                             : o.mode == Mode::chapters     ? "--chapters"
                                                            : "--check-flashes";
      for (const auto& [option, given] :
           {std::pair{"--fullscreen", o.fullscreen}, std::pair{"--aspect", d.aspect->count() > 0},
            std::pair{"--filter", d.filter->count() > 0}})
        if (given)
          throw BadOption{std::string(option) +
                          " only applies to the window; it does nothing with " + modeName};
      if (o.mode == Mode::capture && d.scale->count() > 0)
        throw BadOption{"--scale does nothing with --capture, which writes the show's own records"};
      if (o.mode == Mode::chapters && (d.scale->count() > 0 || d.flashing->count() > 0))
        throw BadOption{std::string(d.scale->count() > 0 ? "--scale" : "--flashing") +
                        " does nothing with --chapters, which prints the chapters' times"};
      if (o.mode == Mode::checkFlashes && d.scale->count() > 0)
        throw BadOption{
            "--scale does nothing with --check-flashes, which counts the 320x200 "
            "pictures"};
    }
    if (d.flashing->count() > 0) {
      o.flashing = oneOf<Flashing>("--flashing", texts.flashing,
                                   {{"full", Flashing::full}, {"reduced", Flashing::reduced}});
      if (o.mode == Mode::capture || o.mode == Mode::screenshot || o.mode == Mode::contactSheet)
        throw BadOption{
            "--flashing goes with the window, --record and --check-flashes; the capture, the "
            "screenshot and the contact sheet are always the show's own pictures"};
    }
    if (o.mode != Mode::play && o.mode != Mode::checkFlashes && o.mode != Mode::chapters &&
        o.output.empty())
      throw BadOption{"the output file name is empty"};
    if (d.scale->count() > 0)
      o.scale = static_cast<int>(wholeNumber(texts.scale, 1, 16, "--scale:"));
    if (d.aspect->count() > 0)
      o.aspect = oneOf<Aspect>(
          "--aspect", texts.aspect,
          {{"4:3", Aspect::fourThree}, {"square", Aspect::square}, {"stretch", Aspect::stretch}});
    if (d.filter->count() > 0)
      o.filter = oneOf<Filter>(
          "--filter", texts.filter,
          {{"sharp", Filter::sharp}, {"nearest", Filter::nearest}, {"linear", Filter::linear}});
    if (d.data->count() > 0) {
      if (texts.dataDir.empty()) throw BadOption{"--data: the directory name is empty"};
      struct stat st {};
      if (::stat(texts.dataDir.c_str(), &st) != 0)
        throw BadOption{"--data: directory " + texts.dataDir + ": " + std::strerror(errno)};
      if (!S_ISDIR(st.st_mode)) throw BadOption{"--data: " + texts.dataDir + " is not a directory"};
      o.dataDir = texts.dataDir;
    }
  } catch (const BadOption& e) {
    std::fprintf(stderr, "intro: %s (see intro --help)\n", e.what.c_str());
    exitCode = 2;
    return std::nullopt;
  }
  exitCode = 0;
  return o;
}

}  // namespace host
