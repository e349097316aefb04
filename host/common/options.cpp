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
#include <string_view>
#include <utility>
#include <vector>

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
    "seconds like 35.7, minutes and seconds like 0:35.7, or r2493 for record 2493";

// A moment of the show given to `option` ("--from", "--to"), checked to lie within the show.
Moment momentOf(const std::string& option, const std::string& text) {
  const auto m = parseMoment(text);
  if (!m)
    throw BadOption{option + ": \"" + text + "\" is not a moment of the show (" + kMomentForms +
                    ")"};
  if (m->record && *m->record > show::kFinalRecord)
    throw BadOption{option + ": record " + std::to_string(*m->record) +
                    " is past the show's final record, " + std::to_string(show::kFinalRecord)};
  if (!m->record && m->ns > kShowLengthNs)
    throw BadOption{option + ": " + text + " is past the end of the show, which is " +
                    formatTime(kShowLengthNs) + " long"};
  return *m;
}

// The scene a user names by its key or its number.
const show::Step& sceneNamed(const std::string& text) {
  const show::Step* step = show::sceneByKey(lower(text));
  if (step == nullptr && allDigits(text) && text.size() <= 2)
    step = show::sceneByNumber(std::stoi(text));
  if (step != nullptr) return *step;
  std::string names;
  for (const show::Step& s : show::kTimeline)
    if (!s.isPause()) names += std::string(s.key) + ", ";
  throw BadOption{"--scene: \"" + text + "\" is not a scene (" + names + "or 1 to " +
                  std::to_string(show::kSceneCount) + ")"};
}

// Checks CLI11 does not make the way a user expects. The flags take no value (CLI11 would read
// "--raw=0" as "not given" and accept "--raw=yes"), and an option whose value was left out must
// not take the next option's name as its value ("--data --capture x" is a missing DIR, not a
// folder named "--capture" and a stray "x").
void rejectFlagValues(int argc, char** argv) {
  static constexpr std::string_view kFlags[] = {"--raw",      "--fullscreen", "--check-flashes",
                                                "--chapters", "--help",       "--version"};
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

// CLI11's own wording, turned into plain sentences for the errors a user can make.
std::string explain(const CLI::ParseError& e, const CLI::App& app) {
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
        return "unknown option \"" + first + "\"";
      return "unexpected argument \"" + first + "\" (every value belongs to an option)";
    }
    return what;
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr) {
    const auto at = what.find(" excludes ");
    if (at != std::string::npos)
      return what.substr(0, at) + " and " + what.substr(at + 10) +
             " cannot be used together: choose one thing to do";
    return what;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    const auto colon = what.find(':');
    const std::string name = what.substr(0, colon);
    if (name == "--screenshot")
      return "--screenshot takes a retrace number and a file name, once: --screenshot N FILE";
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
  CLI::Option* chapters;
};

// The whole command line, declared once: parseOptions reads it, optionHelp and --help describe
// it, so the help and the manual page never name an option the parser does not take.
DeclaredOptions declareOptions(CLI::App& app, OptionTexts& t, Options& o,
                               std::function<std::string()> versionText) {
  app.description(
      "intro: a self-running demo intro of seven scenes at 320x200 in 256 colours, paced at 70 "
      "retraces a second.\nWith no options it plays in a window.");
  app.name("intro");
  app.set_version_flag("--version", std::move(versionText),
                       "Print the version, the build and the libraries' versions, and exit");
  app.footer(keyList());
  DeclaredOptions d{};
  d.capture = app.add_option("--capture", t.capture,
                             "Run the show on the virtual clock and write its picture stream "
                             "(one 64768-byte record a retrace) to FILE, or - for stdout")
                  ->type_name("FILE");
  d.record =
      app.add_option("--record", t.record,
                     "Render the show to a video file: .mp4 (H.264), .mkv (lossless), .webm (VP9), "
                     ".png (animated PNG) or .gif (for short clips)")
          ->type_name("FILE");
  d.screenshot =
      app.add_option("--screenshot", t.screenshot, "Write the picture of retrace N to FILE.png")
          ->expected(2)
          ->type_name("N FILE");
  d.contactSheet = app.add_option("--contact-sheet", t.contactSheet,
                                  "Write one labelled picture per scene to FILE.png")
                       ->type_name("FILE");
  d.checkFlashes = app.add_flag("--check-flashes", t.checkFlashes,
                                "Count the show's flashes on the virtual clock as the window and "
                                "the videos show them (see --flashing), print every second with a "
                                "flash, its scene and its counts; exit code 1 when one has more "
                                "than two");
  d.chapters = app.add_flag("--chapters", t.chapters,
                            "Print the chapters of the video that --record makes with the same "
                            "--fps, --from, --to or --scene, one \"0:00 Title card\" line each, as "
                            "video sites read them from a description")
                   ->excludes(d.capture)
                   ->excludes(d.record)
                   ->excludes(d.screenshot)
                   ->excludes(d.contactSheet)
                   ->excludes(d.checkFlashes);
  d.capture->excludes(d.record)
      ->excludes(d.screenshot)
      ->excludes(d.contactSheet)
      ->excludes(d.checkFlashes);
  d.record->excludes(d.screenshot)->excludes(d.contactSheet)->excludes(d.checkFlashes);
  d.screenshot->excludes(d.contactSheet)->excludes(d.checkFlashes);
  d.contactSheet->excludes(d.checkFlashes);
  app.add_flag("--raw", o.raw,
               "With --screenshot: the 320x200 indexed picture, not scaled; with --record of a "
               ".png or .gif: the exact 320x200 pictures");
  d.scale = app.add_option("--scale", t.scale,
                           "Window size (play) or picture size (record, screenshot) as a "
                           "multiple of 320x240, 1 to 16")
                ->type_name("N");
  app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
  d.aspect = app.add_option("--aspect", t.aspect,
                            "Picture shape: 4:3 (default), square pixels, or stretch")
                 ->type_name("4:3|square|stretch");
  d.filter = app.add_option("--filter", t.filter, "Scaling: sharp (default), nearest or linear")
                 ->type_name("sharp|nearest|linear");
  d.flashing = app.add_option("--flashing", t.flashing,
                              "The title card's full-screen flashing in the window, the videos "
                              "and the flash check: full (as made, the default) or reduced "
                              "(smoothed into a fade and a steady light; R switches in the "
                              "window)")
                   ->type_name("full|reduced");
  d.data = app.add_option("--data", t.dataDir,
                          "Directory that holds font.fnt and off.sin (otherwise the current "
                          "directory, then beside the program, then its ../share/intro)")
               ->type_name("DIR");
  d.fps = app.add_option("--fps", t.fps,
                         "With --record: frames a second: 70 (default, every retrace), or 60 or "
                         "50, the pictures a 60 Hz or 50 Hz display shows (a .gif plays at most "
                         "50, its default)")
              ->type_name("70|60|50");
  d.from = app.add_option("--from", t.from,
                          std::string("With --record: start the video at TIME (") + kMomentForms +
                              "; default: the start)")
               ->type_name("TIME");
  d.to = app.add_option("--to", t.to,
                        "With --record: end the video at TIME, the same forms as --from "
                        "(default: the end of the closing delay)")
             ->type_name("TIME");
  d.scene = app.add_option("--scene", t.scene,
                           "With --record: one scene only, by name (title, scroller, orbit, "
                           "palette, grid, light, zoom) or number (1 to 7)")
                ->type_name("NAME|N");
  d.threads = app.add_option("--threads", t.threads,
                             "With --record: encode on at most N threads (default: one for each "
                             "processor core)")
                  ->type_name("N");
  return d;
}

}  // namespace

std::string keyList() {
  std::size_t width = 0;
  for (const auto& k : windowKeys()) width = std::max(width, std::string_view(k.keys).size());
  std::string text = "Keys in the window (the web page has the same, with S for a screenshot):\n";
  for (const auto& k : windowKeys()) {
    const std::string_view keys = k.keys;
    text += "  " + std::string(keys) + std::string(width - keys.size() + 2, ' ') + k.action + "\n";
  }
  return text;
}

std::vector<OptionHelp> optionHelp() {
  CLI::App app;
  OptionTexts texts;
  Options o;
  declareOptions(app, texts, o, [] { return std::string(); });
  std::vector<OptionHelp> help;
  for (const CLI::Option* opt : app.get_options())
    help.push_back({opt->get_name(false, true), opt->get_type_name(), opt->get_description()});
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
    } catch (const CLI::CallForHelp& e) {
      errno = 0;
      exitCode = printedToStandardOutput(app.exit(e), "the help");
      return std::nullopt;
    } catch (const CLI::CallForVersion& e) {
      errno = 0;
      exitCode = printedToStandardOutput(app.exit(e), "the version");
      return std::nullopt;
    } catch (const CLI::ParseError& e) {
      throw BadOption{explain(e, app)};
    }
    if (d.capture->count() > 0) {
      o.mode = Mode::capture;
      o.output = texts.capture;
    } else if (d.record->count() > 0) {
      o.mode = Mode::record;
      o.output = texts.record;
    } else if (d.screenshot->count() > 0) {
      o.mode = Mode::screenshot;
      o.screenshotRetrace = static_cast<std::uint32_t>(
          wholeNumber(texts.screenshot[0], 0, show::kFinalRecord, "--screenshot: retrace"));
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
