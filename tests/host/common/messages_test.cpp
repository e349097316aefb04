// Messages that name the real cause: a name that is only an extension, standard output named as
// such, options that would do nothing with the kind of video asked for, counts in the singular,
// and the window's own options where there is no display to open a window on. Each case is one
// line on stderr that says what it must and never what it used to say in its place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace hardening {

using namespace ::testing_support;
namespace {

struct MessageCase {
  const char* label;
  std::vector<std::string> args;
  bool stdoutOnFullDevice;
  int exitCode;
  std::vector<std::string> says;  // parts of the one line
  const char* never;              // what the line must not say
};

const MessageCase kMessageCases[] = {
    {"screenshot_named_only_an_extension",
     {"--screenshot", "5", ".png"},
     false,
     1,
     {"the screenshot .png: the name is only an extension", "like shot.png"},
     "must end in .png"},
    {"screenshot_in_a_folder_named_only_an_extension",
     {"--screenshot", "5", "./.PNG"},
     false,
     1,
     {"./.PNG: the name is only an extension"},
     "must end in .png"},
    {"contact_sheet_named_only_an_extension",
     {"--contact-sheet", ".png"},
     false,
     1,
     {"the contact sheet .png: the name is only an extension", "like sheet.png"},
     "must end in .png"},
    {"video_named_only_an_extension",
     {"--record", ".mp4"},
     false,
     1,
     {"cannot record to .mp4: the name is only an extension", "like show.mp4"},
     "has no extension"},
    {"gif_in_a_folder_named_only_an_extension",
     {"--record", "./.gif"},
     false,
     1,
     {"./.gif: the name is only an extension"},
     "has no extension"},
    {"capture_to_a_full_standard_output",
     {"--capture", "-"},
     true,
     1,
     {"cannot write to standard output: No space left on device"},
     "-:"},
    {"video_to_standard_output",
     {"--record", "-"},
     false,
     1,
     {"cannot record to standard output", "chosen by the name's ending"},
     "to -:"},
    {"threads_with_an_animated_png",
     {"--record", "a.png", "--threads", "2"},
     false,
     1,
     {"--threads does nothing with the animated PNG (.png)", "leave out --threads"},
     nullptr},
    {"threads_with_an_animated_png_of_the_other_ending",
     {"--record", "a.APNG", "--threads", "4"},
     false,
     1,
     {"--threads does nothing with the animated PNG"},
     nullptr},
    {"threads_with_a_gif",
     {"--record", "a.gif", "--threads", "1"},
     false,
     1,
     {"--threads does nothing with the GIF (.gif)"},
     nullptr},
    {"one_frame",
     {"--record", "a.mkv", "--from", "68.08"},
     false,
     0,
     {"wrote a.mkv", " 1 frame at 70 fps"},
     "1 frames"},
    {"fullscreen_without_a_display",
     {"--fullscreen"},
     false,
     1,
     {"no display to open a window on", "--fullscreen only applies to the window",
      "nothing was recorded"},
     "recording the show"},
    {"window_shape_and_scaling_without_a_display",
     {"--aspect", "square", "--filter", "linear", "--flashing", "reduced"},
     false,
     1,
     {"no display to open a window on", "--aspect and --filter only apply to the window"},
     "recording the show"},
};

void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << c.label;
}

class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, NameTheRealCause) {
  const MessageCase& c = GetParam();
  TempDir dir;
  Launch launch = launchOf({programPath()});
  launch.argv.insert(launch.argv.end(), c.args.begin(), c.args.end());
  launch.workingDir = dir.path();
  launch.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  int full = -1;
  if (c.stdoutOnFullDevice) {
    full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    launch.stdoutFd = full;
  }
  const Outcome o = run(launch);
  if (full >= 0) ::close(full);
  if (o.err.find("this build has no") != std::string::npos) GTEST_SKIP() << o.err;
  EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
  EXPECT_EQ(oneLineSaying(o, c.says), "");
  if (c.never != nullptr) {
    EXPECT_EQ(o.err.find(c.never), std::string::npos) << o.err;
  }
  if (c.exitCode != 0) {
    EXPECT_EQ(listDir(dir.path()), std::vector<std::string>{}) << "a refused run left a file";
  }
}

INSTANTIATE_TEST_SUITE_P(EachMessage, Messages, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hardening
