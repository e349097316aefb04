#include "host/common/options.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>

namespace host {

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  CLI::App app{
      "intro: a self-running demo intro of seven scenes at 320x200 in 256 colours, paced at 70 "
      "retraces a second.\nWith no options it plays in a window.",
      "intro"};
  app.set_version_flag("--version", std::string("intro ") + INTRO_VERSION);
  std::string capture;
  std::string record;
  std::vector<std::string> screenshot;
  std::string contactSheet;
  std::string dataDir;
  auto* oCapture = app.add_option("--capture", capture,
                                  "Run the show on the virtual clock and write its picture stream "
                                  "(one 64768-byte record a retrace) to FILE, or - for stdout")
                       ->type_name("FILE");
  auto* oRecord =
      app.add_option("--record", record,
                     "Render the show to a video file: .mp4 (H.264), .mkv (lossless), .webm (VP9) "
                     "or .png (animated PNG)")
          ->type_name("FILE");
  auto* oShot =
      app.add_option("--screenshot", screenshot, "Write the picture of retrace N to FILE.png")
          ->expected(2)
          ->type_name("N FILE");
  auto* oSheet = app.add_option("--contact-sheet", contactSheet,
                                "Write one labelled picture per scene to FILE.png")
                     ->type_name("FILE");
  oCapture->excludes(oRecord)->excludes(oShot)->excludes(oSheet);
  oRecord->excludes(oShot)->excludes(oSheet);
  oShot->excludes(oSheet);
  app.add_flag("--raw", o.raw, "With --screenshot: the 320x200 indexed picture, not scaled");
  int scale = 0;
  auto* oScale = app.add_option("--scale", scale,
                                "Window size (play) or picture size (record, screenshot) as a "
                                "multiple of 320x240")
                     ->check(CLI::Range(1, 16));
  app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen");
  const std::map<std::string, Aspect> aspects{
      {"4:3", Aspect::fourThree}, {"square", Aspect::square}, {"stretch", Aspect::stretch}};
  app.add_option("--aspect", o.aspect, "Picture shape: 4:3 (default), square pixels, or stretch")
      ->transform(CLI::CheckedTransformer(aspects, CLI::ignore_case).description(""))
      ->type_name("4:3|square|stretch");
  const std::map<std::string, Filter> filters{
      {"sharp", Filter::sharp}, {"nearest", Filter::nearest}, {"linear", Filter::linear}};
  app.add_option("--filter", o.filter, "Scaling: sharp (default), nearest or linear")
      ->transform(CLI::CheckedTransformer(filters, CLI::ignore_case).description(""))
      ->type_name("sharp|nearest|linear");
  app.add_option("--data", dataDir, "Directory that holds font.fnt and off.sin")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  } catch (const CLI::CallForVersion& e) {
    exitCode = app.exit(e);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    while (!what.empty() && (what.back() == '\n' || what.back() == ' ')) what.pop_back();
    std::fprintf(stderr, "intro: %s (see intro --help)\n", what.c_str());
    exitCode = 2;
    return std::nullopt;
  }
  if (!capture.empty() || oCapture->count() > 0) {
    o.mode = Mode::capture;
    o.output = capture;
  } else if (oRecord->count() > 0) {
    o.mode = Mode::record;
    o.output = record;
  } else if (oShot->count() > 0) {
    o.mode = Mode::screenshot;
    const std::string& n = screenshot[0];
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(n.c_str(), &end, 10);
    if (n.empty() || *end != '\0' || errno != 0 || v > 4228 || n[0] == '-' || n[0] == '+') {
      std::fprintf(stderr,
                   "intro: --screenshot: retrace \"%s\" is not a number from 0 to 4228 (see "
                   "intro --help)\n",
                   n.c_str());
      exitCode = 2;
      return std::nullopt;
    }
    o.screenshotRetrace = static_cast<std::uint32_t>(v);
    o.output = screenshot[1];
  } else if (oSheet->count() > 0) {
    o.mode = Mode::contactSheet;
    o.output = contactSheet;
  }
  if (o.raw && o.mode != Mode::screenshot) {
    std::fprintf(stderr, "intro: --raw only goes with --screenshot (see intro --help)\n");
    exitCode = 2;
    return std::nullopt;
  }
  if ((o.mode == Mode::capture || o.mode == Mode::record || o.mode == Mode::screenshot ||
       o.mode == Mode::contactSheet) &&
      o.output.empty()) {
    std::fprintf(stderr, "intro: the output file name is empty (see intro --help)\n");
    exitCode = 2;
    return std::nullopt;
  }
  if (oScale->count() > 0) o.scale = scale;
  if (!dataDir.empty()) o.dataDir = dataDir;
  exitCode = 0;
  return o;
}

}  // namespace host
