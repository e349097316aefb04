// The program's window under a private X server (Xvfb, started here on a display number it picks
// itself): the pictures on screen against the capture's records for the same retraces, the keys
// (step, seek, screenshot, quit), the window's close request, Ctrl+C, the end of the show, and
// the fallback to a video file when there is no display.
//
// The program is started with INTRO_PAUSE_AT=N, which starts the show paused at retrace N and
// prints "intro: paused at retrace N" once that picture is on screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/common/file_service.hpp"
#include "host/player/bar_layout.hpp"
#include "host/player/keymap.hpp"
#include "host/player/messages.hpp"
#include "host/player/pacing.hpp"
#include "host/present/colours.hpp"
#include "host/present/flashing_switch.hpp"
#include "host/present/overlay.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"
#include "tests/support/child_process.hpp"

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// INTRO_TEST_PROGRAM names another build of the program to run the same tests against.
const fs::path kIntro =
    std::getenv("INTRO_TEST_PROGRAM") != nullptr && *std::getenv("INTRO_TEST_PROGRAM") != '\0'
        ? fs::path(std::getenv("INTRO_TEST_PROGRAM"))
        : fs::path(INTRO_EXECUTABLE);

// The program started with this environment's display variables replaced by `env`.
class Child : public testing_support::ChildProcess {
 public:
  // `closed`: descriptors closed when the program starts (1: stdout, as after ">&-").
  Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
        const fs::path& cwd = fs::current_path(), const std::vector<int>& closed = {})
      : ChildProcess(launchFor(args, env, cwd, closed)) {}

 private:
  static testing_support::Launch launchFor(const std::vector<std::string>& args,
                                           const std::map<std::string, std::string>& env,
                                           const fs::path& cwd, const std::vector<int>& closed) {
    testing_support::Launch launch = testing_support::launchOf(args);
    launch.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    launch.environment.assign(env.begin(), env.end());
    launch.workingDir = cwd.string();
    launch.closedDescriptors = closed;
    return launch;
  }
};

// Xvfb on a display number of its own choosing (-displayfd), for the whole suite. What it says
// goes to a log file, which a failed start prints.
class XServer {
 public:
  XServer() : log_(fs::temp_directory_path() / ("intro-xvfb-" + std::to_string(getpid()))) {
    const int logFd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    testing_support::Launch launch =
        testing_support::launchOf({"/usr/bin/env", "Xvfb", "-displayfd", "1", "-screen", "0",
                                   "1280x1024x24", "-nolisten", "tcp"});
    if (logFd >= 0) launch.stderrFd = logFd;
    xvfb_ = std::make_unique<testing_support::ChildProcess>(launch);
    if (logFd >= 0) close(logFd);
    if (!xvfb_->waitFor("\n", 10000)) return;
    name = ":" + xvfb_->out.substr(0, xvfb_->out.find('\n'));
    display = XOpenDisplay(name.c_str());
    // A failed request (a picture taken while the window changes) is a failed check, not the
    // end of the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~XServer() {
    if (display != nullptr) XCloseDisplay(display);
    xvfb_->signal(SIGTERM);
    xvfb_->waitExit(10000);
    std::error_code ec;
    fs::remove(log_, ec);
  }
  // What Xvfb said.
  std::string log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string name;
  Display* display = nullptr;

 private:
  fs::path log_;
  std::unique_ptr<testing_support::ChildProcess> xvfb_;
};

XServer* server = nullptr;

// The capture's records of the same build, kept for the retraces the tests look at.
struct Record {
  std::vector<std::uint8_t> picture, dac;
  std::uint32_t rgb(int x, int y) const {
    const std::uint8_t v = picture[static_cast<std::size_t>(y * 320 + x)];
    return (std::uint32_t{present::expand6(dac[v * 3u])} << 16) |
           (std::uint32_t{present::expand6(dac[v * 3u + 1])} << 8) |
           present::expand6(dac[v * 3u + 2]);
  }
  std::size_t colours() const { return std::set(picture.begin(), picture.end()).size(); }
};

std::map<std::uint32_t, Record> captureRecords(const std::set<std::uint32_t>& wanted) {
  std::map<std::uint32_t, Record> kept;
  const assets::DataFiles files = host::readDataFiles(kIntro.parent_path());
  std::uint32_t index = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    if (wanted.count(index) != 0)
      kept[index] = {{view.picture.begin(), view.picture.end()},
                     {view.dac.begin(), view.dac.end()}};
    ++index;
  });
  return kept;
}

// A retrace from `from` on whose picture many colours show, so that a wrong picture shows.
std::uint32_t busyRetrace(std::uint32_t from) {
  std::uint32_t found = 0;
  const assets::DataFiles files = host::readDataFiles(kIntro.parent_path());
  std::uint32_t index = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    if (index >= from && std::set(view.picture.begin(), view.picture.end()).size() >= 24) {
      found = index;
      throw show::StopShow{};
    }
    ++index;
  });
  return found;
}

// A window among `parent`'s children (and theirs, `depth` levels down) whose title starts with
// `title`, mapped; 0 when there is none.
Window findIn(Display* d, Window parentWindow, const char* title, int depth) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, parentWindow, &root, &parent, &children, &n) == 0) return 0;
  for (unsigned i = 0; i < n && found == 0; ++i) {
    char* name = nullptr;
    XWindowAttributes a;
    if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
      if (std::strncmp(name, title, std::strlen(title)) == 0 &&
          XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
  }
  for (unsigned i = 0; i < n && found == 0 && depth > 0; ++i)
    found = findIn(d, children[i], title, depth - 1);
  if (children != nullptr) XFree(children);
  return found;
}

// The program's window, whose title starts with `title`. Under a window manager the program's
// window is inside a frame, so the search goes two levels down.
// openbox on `display` (fullscreen needs a window manager) until this goes.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display) : pid_(fork()) {
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      execlp("openbox", "openbox", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Started, and still running half a second later.
  bool running() const {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
  }

 private:
  pid_t pid_;
};

// The width of window `w` once it is `want`, or what it is after 5 s.
int widthOnceItIs(Display* d, Window w, int want) {
  const auto end = Clock::now() + std::chrono::seconds(5);
  XWindowAttributes a{};
  do {
    XSync(d, False);
    XGetWindowAttributes(d, w, &a);
    if (a.width == want) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < end);
  return a.width;
}

Window findWindow(Display* d, const char* title, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    if (const Window found = findIn(d, DefaultRootWindow(d), title, 2); found != 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

std::string titleOf(Display* d, Window w) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(d, w, &name) != 0 && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// Waits until `w`'s title is `want`; the last title seen otherwise.
std::string waitForTitle(Display* d, Window w, const std::string& want, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string title;
  do {
    XSync(d, False);
    title = titleOf(d, w);
    if (title == want) return title;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (Clock::now() < end);
  return title;
}

struct Shot {
  int w = 0, h = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * w + x)]; }
};

Shot grab(Display* d, Window w) {
  XSync(d, False);
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  Shot s;
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                          static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (img == nullptr) return s;
  s.w = a.width;
  s.h = a.height;
  s.rgb.resize(static_cast<std::size_t>(s.w * s.h));
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      s.rgb[static_cast<std::size_t>(y * s.w + x)] =
          static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
  XDestroyImage(img);
  return s;
}

void press(Display* d, Window w, KeySym key, KeySym modifier = 0) {
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  if (modifier != 0) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, 0);
  if (modifier != 0) XTestFakeKeyEvent(d, XKeysymToKeycode(d, modifier), False, 0);
  XSync(d, False);
}

// A left click in the middle of the window; `times` clicks 40 ms apart (0: the pointer only moves
// there).
void click(Display* d, Window w, int times = 1) {
  XWindowAttributes a{};
  XGetWindowAttributes(d, w, &a);
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
  XTestFakeMotionEvent(d, -1, x, y, 0);
  for (int i = 0; i < times; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(40));
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
  }
  XSync(d, False);
}

void requestClose(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
}

std::string pausedAt(std::uint32_t k) {
  return "intro: paused at retrace " + std::to_string(k) + " ";
}

// The count of pixels of the 320x200 picture, shown at `k` times its size with nearest from
// (ox, oy), that differ from the record; the first difference in `where`.
int nearestDifferences(const Shot& s, const Record& r, int k, int ox, int oy, std::string& where) {
  int bad = 0;
  for (int y = 0; y < 200 * k; ++y)
    for (int x = 0; x < 320 * k; ++x)
      if (s.at(ox + x, oy + y) != r.rgb(x / k, y / k) && bad++ == 0)
        where = std::to_string(x) + "," + std::to_string(y);
  return bad;
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new XServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(server->display, nullptr) << "Xvfb did not start: " << server->log();
    d = server->display;
  }
  std::map<std::string, std::string> env(std::int64_t pauseAt = -1) const {
    // The pictures are compared pixel for pixel: no on-screen display unless a test wants it.
    std::map<std::string, std::string> e{{"DISPLAY", server->name}, {"INTRO_OSD", "0"}};
    if (pauseAt >= 0) e["INTRO_PAUSE_AT"] = std::to_string(pauseAt);
    return e;
  }
  void nearestRun(const std::map<std::uint32_t, Record>& records, std::uint32_t n,
                  std::uint32_t back, std::uint32_t nextScene,
                  const std::map<std::string, std::string>& e);
  Display* d = nullptr;
};

TEST_F(WindowTest, NearestPicturesMatchTheCaptureWhileSteppingAndSeeking) {
  const std::uint32_t n = busyRetrace(1500);
  ASSERT_GE(n, 1500u) << "no busy picture found in the show";
  // A step on and back, half the show, and on to the start of the next scene.
  const auto back = static_cast<std::uint32_t>(player::recordAtClock(player::tenthOfTheShow(5)));
  const auto nextScene = static_cast<std::uint32_t>(player::sceneStartAfter(back));
  const auto records = captureRecords({n, n + 1, back, nextScene});
  // Both ways to the screen: the window's own surface, and an SDL renderer's texture.
  for (const bool renderer : {false, true}) {
    SCOPED_TRACE(renderer ? "through SDL's software renderer" : "through the window surface");
    auto e = env(n);
    if (renderer) e["SDL_RENDER_DRIVER"] = "software";
    nearestRun(records, n, back, nextScene, e);
  }
}

void WindowTest::nearestRun(const std::map<std::uint32_t, Record>& records, std::uint32_t n,
                            std::uint32_t back, std::uint32_t nextScene,
                            const std::map<std::string, std::string>& e) {
  Child intro({kIntro.string(), "--scale", "2", "--aspect", "square", "--filter", "nearest"}, e);
  ASSERT_TRUE(intro.waitFor(pausedAt(n), 15000)) << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  // --scale 2 with square pixels: a window of the picture's shape, 640x400, filled by it.
  auto check = [&](std::uint32_t retrace) {
    const Shot s = grab(d, w);
    ASSERT_EQ(s.w, 640);
    ASSERT_EQ(s.h, 400);
    std::string where;
    EXPECT_EQ(nearestDifferences(s, records.at(retrace), 2, 0, 0, where), 0)
        << "retrace " << retrace << ", first at " << where;
  };
  check(n);
  ASSERT_GE(records.at(n).colours(), 24u);
  press(d, w, XK_period);  // one retrace on
  ASSERT_TRUE(intro.waitFor(pausedAt(n + 1), 5000)) << intro.out;
  check(n + 1);
  press(d, w, XK_comma);  // one retrace back: a fresh show run ahead
  ASSERT_TRUE(intro.waitForCount(pausedAt(n), 2, 10000)) << intro.out;
  check(n);
  press(d, w, XK_5);  // half the show
  ASSERT_TRUE(intro.waitFor(pausedAt(back), 10000)) << intro.out;
  check(back);
  press(d, w, XK_Page_Down);  // the start of the next scene
  ASSERT_TRUE(intro.waitFor(pausedAt(nextScene), 10000)) << intro.out;
  check(nextScene);
  requestClose(d, w);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

TEST_F(WindowTest, SharpFourThreeKeepsEachPixelsColourAndLetterboxesOnResize) {
  const std::uint32_t n = busyRetrace(2500);
  ASSERT_GE(n, 2500u) << "no busy picture found in the show";
  const auto records = captureRecords({n});
  const Record& r = records.at(n);
  Child intro({kIntro.string(), "--scale", "2"}, env(n));
  ASSERT_TRUE(intro.waitFor(pausedAt(n), 15000)) << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  // Each source pixel's colour lies between those of it and its neighbours at its centre; with
  // a whole horizontal factor and sharp scaling it is the pixel's own colour exactly.
  auto check = [&](const Shot& s, int ox, int oy, int pw, int ph, bool exact) {
    int bad = 0;
    std::string first;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const int sx = ox + static_cast<int>((x + 0.5) * pw / 320);
        const int sy = oy + static_cast<int>((y + 0.5) * ph / 200);
        const std::uint32_t got = s.at(sx, sy);
        bool ok = true;
        if (exact) {
          ok = got == r.rgb(x, y);
        } else {
          for (int shift : {0, 8, 16}) {
            std::uint32_t lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                const std::uint32_t c =
                    (r.rgb(std::clamp(x + dx, 0, 319), std::clamp(y + dy, 0, 199)) >> shift) & 0xFF;
                lo = std::min(lo, c);
                hi = std::max(hi, c);
              }
            const std::uint32_t c = (got >> shift) & 0xFF;
            ok = ok && c >= lo && c <= hi;
          }
        }
        if (!ok && bad++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      }
    }
    EXPECT_EQ(bad, 0) << "first at source pixel " << first;
  };
  Shot s = grab(d, w);
  ASSERT_EQ(s.w, 640);
  ASSERT_EQ(s.h, 480);
  check(s, 0, 0, 640, 480, true);
  // A wide window: the 4:3 picture in the middle, black on both sides.
  XMoveResizeWindow(d, w, 0, 0, 1000, 500);
  XSync(d, False);
  const auto end = Clock::now() + std::chrono::seconds(5);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s = grab(d, w);
  } while (Clock::now() < end && !(s.w == 1000 && s.h == 500 && s.at(100, 250) == 0 &&
                                   s.at(500, 250) == r.rgb(160, 100)));
  ASSERT_EQ(s.w, 1000);
  // 500 high at 4:3 is 667 wide (rounded), centred: 166 black columns on the left.
  for (int y = 0; y < 500; y += 7) {
    for (int x : {0, 100, 165, 834, 900, 999}) ASSERT_EQ(s.at(x, y), 0u) << x << "," << y;
  }
  check(s, 166, 0, 667, 500, false);
  intro.signal(SIGINT);  // Ctrl+C in the terminal
  EXPECT_EQ(intro.waitExit(5000), 128 + SIGINT) << intro.err;
}

TEST_F(WindowTest, TheFirstWindowIsTheLargestWholeScaleThatFitsTheDisplay) {
  // On the 1280x1024 screen, 90% is 1152x921: 3 x (320x240) fits, 4 x does not. A --scale that
  // does not fit the whole screen is reduced, with a line saying so; square pixels give a window
  // of the picture's shape.
  for (const auto& [args, w, h] :
       {std::tuple{std::vector<std::string>{}, 960, 720},
        std::tuple{std::vector<std::string>{"--scale", "1"}, 320, 240},
        std::tuple{std::vector<std::string>{"--scale", "5"}, 1280, 960},
        std::tuple{std::vector<std::string>{"--scale", "16"}, 1280, 960},
        std::tuple{std::vector<std::string>{"--scale", "16", "--aspect", "square"}, 1280, 800},
        std::tuple{std::vector<std::string>{"--scale", "2", "--aspect", "square"}, 640, 400}}) {
    std::vector<std::string> argv{kIntro.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Child intro(argv, env(0));
    ASSERT_TRUE(intro.waitFor(pausedAt(0), 15000)) << intro.err;
    const Window window = findWindow(d, "intro", 5000);
    ASSERT_NE(window, 0u);
    XWindowAttributes a;
    XGetWindowAttributes(d, window, &a);
    EXPECT_EQ(a.width, w);
    EXPECT_EQ(a.height, h);
    const bool reduced = args.size() >= 2 && std::stoi(args[1]) * 320 > w;
    EXPECT_EQ(intro.err.find("does not fit the display's usable area of 1280x1024; opening it at "
                             "--scale " +
                             std::to_string(w / 320)) != std::string::npos,
              reduced)
        << intro.err;
    intro.signal(SIGINT);
    EXPECT_EQ(intro.waitExit(5000), 128 + SIGINT) << intro.err;
  }
}

// Esc, Q and closing the window end the program with exit code 0; a signal closes the window as
// they do, with 128 + N, as a shell reports a program that the signal ended.
TEST_F(WindowTest, EveryWayOfQuittingEndsWithItsExitCode) {
  const struct {
    const char* label;
    int signal;  // 0: a key or the window's close button
    KeySym key;
    int exitCode;
  } ways[] = {
      {"Esc", 0, XK_Escape, 0},
      {"Q", 0, XK_q, 0},
      {"close", 0, NoSymbol, 0},
      {"SIGINT", SIGINT, NoSymbol, 128 + SIGINT},
      {"SIGTERM", SIGTERM, NoSymbol, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, NoSymbol, 128 + SIGHUP},
  };
  for (const auto& way : ways) {
    // While playing, and during the closing delay.
    for (const bool inClosingDelay : {false, true}) {
      SCOPED_TRACE(std::string(way.label) +
                   (inClosingDelay ? " in the closing delay" : " while playing"));
      Child intro({kIntro.string(), "--scale", "1"}, env(inClosingDelay ? 4228 : 100));
      ASSERT_TRUE(intro.waitFor(pausedAt(inClosingDelay ? 4228 : 100), 15000)) << intro.err;
      const Window w = findWindow(d, "intro", 5000);
      ASSERT_NE(w, 0u);
      press(d, w, XK_space);  // plays on
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (way.signal != 0)
        intro.signal(way.signal);
      else if (way.key != NoSymbol)
        press(d, w, way.key);
      else
        requestClose(d, w);
      EXPECT_EQ(intro.waitExit(5000), way.exitCode) << intro.err;
    }
  }
}

TEST_F(WindowTest, TheShowEndsAfterTheClosingDelayWithExitCodeZero) {
  Child intro({kIntro.string(), "--scale", "1"}, env(4228));
  ASSERT_TRUE(intro.waitFor(pausedAt(4228), 15000)) << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  // The final picture is black.
  const Shot s = grab(d, w);
  ASSERT_GT(s.w, 0);
  EXPECT_TRUE(std::all_of(s.rgb.begin(), s.rgb.end(), [](std::uint32_t c) { return c == 0; }));
  const auto start = Clock::now();
  press(d, w, XK_space);
  EXPECT_EQ(intro.waitExit(20000), 0) << intro.err;
  // The delay is 7.69 s.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(7500));
}

TEST_F(WindowTest, SeekingForwardFromThePausedClosingDelayEndsTheShow) {
  Child intro({kIntro.string(), "--scale", "1"}, env(4228));
  ASSERT_TRUE(intro.waitFor(pausedAt(4228), 15000)) << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  press(d, w, XK_Page_Down);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

TEST_F(WindowTest, F12SavesTheShownRetraceInTheCurrentDirectory) {
  const fs::path dir = fs::temp_directory_path() / ("intro-f12-" + std::to_string(getpid()));
  fs::create_directories(dir);
  Child intro({kIntro.string(), "--scale", "1"}, env(1234), dir);
  ASSERT_TRUE(intro.waitFor(pausedAt(1234), 15000)) << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  press(d, w, XK_F12);
  const fs::path png = dir / "intro-retrace-01234.png";
  ASSERT_TRUE(intro.waitFor("intro: saved the picture of retrace 1234 to " + png.string(), 10000))
      << intro.out << intro.err;
  std::ifstream in(png, std::ios::binary);
  std::array<char, 8> sig{};
  in.read(sig.data(), 8);
  EXPECT_EQ(std::string(sig.data(), 8), "\x89PNG\r\n\x1a\n");
  press(d, w, XK_Escape);
  EXPECT_EQ(intro.waitExit(5000), 0);
  fs::remove_all(dir);
}

// F12's name is predictable, so in a shared folder (sticky, anyone may write in it) another user
// could plant a link under it to a file of the user's: the window refuses to follow such a link,
// as the kernel does, says so, and goes on; the file the link leads to keeps its content.
TEST_F(WindowTest, F12DoesNotFollowALinkPlantedInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to plant a link of another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "there is no user \"nobody\"";
  const testing_support::TempDir scratch;  // removed with all it holds, whatever fails
  const fs::path dir = scratch.path();
  fs::create_directories(dir / "shared");
  const fs::path victim = dir / "important.txt";
  { std::ofstream(victim) << "important\n"; }
  const fs::path planted = dir / "shared" / "intro-retrace-01234.png";
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  ASSERT_EQ(::lchown(planted.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  Child intro({kIntro.string(), "--scale", "1"}, env(1234), dir / "shared");
  ASSERT_TRUE(intro.waitFor(pausedAt(1234), 15000)) << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  press(d, w, XK_F12);
  ASSERT_TRUE(intro.waitFor("is not followed", 10000)) << intro.out << intro.err;
  EXPECT_NE(intro.err.find("intro: cannot write intro-retrace-01234.png: "), std::string::npos)
      << intro.err;
  press(d, w, XK_Escape);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
  std::ifstream in(victim);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "important\n");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(planted)));
}

// Grabs the window until `fits` says the picture is the one wanted; the last grab either way. A
// redraw follows a key press within a retrace or two; the limit only ends a failed wait.
template <typename Fits>
Shot grabUntil(Display* d, Window w, Fits fits, int timeoutMs = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Shot s = grab(d, w);
  while (!fits(s) && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s = grab(d, w);
  }
  return s;
}

TEST_F(WindowTest, ReducedFlashingShowsTheStrobeAsASteadyGreyAndRSwitchesIt) {
  // A picture of the title card's strobe, the background white or black.
  const std::uint32_t n = show::sceneByKey("title")->firstRecord + 300;
  const auto records = captureRecords({n});
  const Record& record = records.at(n);
  const auto nameInk = static_cast<std::size_t>(
      std::find(record.picture.begin(), record.picture.end(), 1) - record.picture.begin());
  ASSERT_LT(nameInk, record.picture.size()) << "the name has no ink";
  const int nameX = static_cast<int>(nameInk % 320), nameY = static_cast<int>(nameInk / 320);
  Child intro({kIntro.string(), "--scale", "2", "--aspect", "square", "--filter", "nearest",
               "--flashing", "reduced"},
              env(n));
  ASSERT_TRUE(intro.waitFor(pausedAt(n), 15000)) << intro.out << intro.err;
  EXPECT_NE(intro.out.find("intro: Reduced flashing is on (R: the flashing as made)"),
            std::string::npos)
      << intro.out;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  // 640x400: the picture at twice its size, the window the shape of the picture.
  constexpr std::uint32_t kSteadyGrey = 0xBCBCBC;  // half the light of white
  const auto steady = [&](const Shot& s) {
    return s.w == 640 && s.h == 400 && s.at(10, 10) == kSteadyGrey && s.at(630, 390) == kSteadyGrey;
  };
  Shot s = grabUntil(d, w, steady);
  ASSERT_TRUE(steady(s)) << s.w << "x" << s.h << std::hex << " " << s.at(10, 10);
  EXPECT_EQ(s.at(2 * nameX, 2 * nameY), 0x0000AAu) << "the name keeps its colour";
  EXPECT_NE(record.rgb(5, 5), kSteadyGrey);

  press(d, w, XK_r);
  ASSERT_TRUE(intro.waitFor("intro: Flashing as made", 5000)) << intro.out;
  std::string where;
  s = grabUntil(d, w, [&](const Shot& g) {
    return g.w == 640 && g.h == 400 && nearestDifferences(g, record, 2, 0, 0, where) == 0;
  });
  ASSERT_EQ(s.h, 400);
  EXPECT_EQ(nearestDifferences(s, record, 2, 0, 0, where), 0) << "first at " << where;

  press(d, w, XK_r);
  ASSERT_TRUE(intro.waitFor("intro: Reduced flashing on", 5000)) << intro.out;
  EXPECT_TRUE(steady(grabUntil(d, w, steady)));
  requestClose(d, w);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

// The plan of reduced flashing is made beside the store's fill: once the store is full, the window
// says so, and R shows the reduced picture at once.
TEST_F(WindowTest, OnceTheStoreIsFullRSwitchesToReducedFlashingAtOnce) {
  const std::uint32_t n = show::sceneByKey("title")->firstRecord + 300;  // the strobe
  Child intro({kIntro.string(), "--scale", "2", "--aspect", "square", "--filter", "nearest"},
              env(n));
  ASSERT_TRUE(intro.waitFor(pausedAt(n), 15000)) << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  // The store fills in well under a second here; the limit only guards a hang (sanitizers).
  ASSERT_TRUE(intro.waitFor("intro: reduced flashing is ready", 120000)) << intro.out << intro.err;
  press(d, w, XK_r);
  ASSERT_TRUE(intro.waitFor("intro: Reduced flashing on", 5000)) << intro.out;
  constexpr std::uint32_t kSteadyGrey = 0xBCBCBC;
  const auto steady = [&](const Shot& s) {
    return s.w == 640 && s.h == 400 && s.at(10, 10) == kSteadyGrey && s.at(630, 390) == kSteadyGrey;
  };
  EXPECT_TRUE(steady(grabUntil(d, w, steady)));
  requestClose(d, w);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
  EXPECT_EQ(intro.err, "");
}

// Pure white pixels in the upper left part of the window, where messages appear.
int whiteInMessageArea(const Shot& s) {
  int white = 0;
  for (int y = 0; y < s.h / 4; ++y)
    for (int x = 0; x < s.w * 3 / 4; ++x) white += s.at(x, y) == 0xFFFFFFu ? 1 : 0;
  return white;
}

TEST_F(WindowTest, PausingShowsAMessageOverThePictureAndTheTitleThatFadesAfterResuming) {
  // The orbiting blocks have no white, so white pixels are the message's.
  const auto* orbit = show::sceneByKey("orbit");
  const std::uint32_t n = orbit->firstRecord + 50;
  auto e = env(n);
  e["INTRO_OSD"] = "1";
  Child intro({kIntro.string(), "--scale", "2", "--filter", "nearest", "--aspect", "square"}, e);
  ASSERT_TRUE(intro.waitFor(pausedAt(n), 15000)) << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(waitForTitle(d, w, "intro - Orbiting blocks (paused)", 5000),
            "intro - Orbiting blocks (paused)");
  EXPECT_EQ(whiteInMessageArea(grab(d, w)), 0) << "a message before anything happened";
  press(d, w, XK_space);  // plays on: "Playing ..." for a moment
  EXPECT_EQ(waitForTitle(d, w, "intro - Orbiting blocks", 5000), "intro - Orbiting blocks");
  press(d, w, XK_space);  // paused again: "Paused ...", which stays
  ASSERT_TRUE(intro.waitForCount("intro: paused at retrace ", 2, 5000)) << intro.out;
  const std::size_t at = intro.out.rfind("intro: paused at retrace ") + 25;
  const auto m = static_cast<std::uint32_t>(std::stoul(intro.out.substr(at)));
  EXPECT_EQ(waitForTitle(d, w, "intro - Orbiting blocks (paused)", 5000),
            "intro - Orbiting blocks (paused)");
  // The message is over the picture; elsewhere the picture is the record's, exactly.
  const auto records = captureRecords({m});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const Shot paused = grab(d, w);
  ASSERT_EQ(paused.h, 400);
  EXPECT_GT(whiteInMessageArea(paused), 200);
  // (The message stands at the top; paused, the bar is up at the bottom: between them, rows 150
  // to 250 are the picture's alone.)
  int bad = 0;
  for (int y = 150; y < 250; ++y)
    for (int x = 0; x < 640; ++x) bad += paused.at(x, y) != records.at(m).rgb(x / 2, y / 2) ? 1 : 0;
  EXPECT_EQ(bad, 0) << "the middle of the picture differs from record " << m;
  // Paused, the message stays; playing, it fades within two seconds and a half.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_GT(whiteInMessageArea(grab(d, w)), 200);
  press(d, w, XK_space);
  const auto end = Clock::now() + std::chrono::seconds(5);
  int white = 1;
  while (Clock::now() < end && (white = whiteInMessageArea(grab(d, w))) != 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(white, 0) << "the message did not fade";
  press(d, w, XK_q);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

// The pixels of the upper left part of the window, where messages appear.
std::vector<std::uint32_t> messageArea(const Shot& s) {
  std::vector<std::uint32_t> area;
  for (int y = 0; y < s.h / 4; ++y)
    for (int x = 0; x < s.w * 3 / 4; ++x) area.push_back(s.at(x, y));
  return area;
}

// The pixels that `overlay`'s letters cover in a window `w` x `h` filled by the picture, drawn as
// the window draws them (white at full opacity), from the same font.
std::vector<bool> lettersOf(const present::Overlay& overlay, int w, int h) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w * h), 0xFF000000U);
  std::array<std::uint8_t, 4096> font{};
  const assets::DataFiles files = host::readDataFiles(kIntro.parent_path());
  std::copy_n(files.font.begin(), std::min(files.font.size(), font.size()), font.begin());
  present::drawOverlay(overlay, present::overlayFont(font), out.data(), w,
                       present::Rect{0, 0, w, h});
  std::vector<bool> letters;
  for (const std::uint32_t p : out) letters.push_back((p & 0xFFFFFFu) == 0xFFFFFFu);
  return letters;
}

std::vector<bool> whiteOf(const Shot& s) {
  std::vector<bool> white;
  for (const std::uint32_t p : s.rgb) white.push_back(p == 0xFFFFFFu);
  return white;
}

// The smallest rectangle holding the window's white pixels: x0, y0, x1, y1 (inclusive).
std::array<int, 4> whiteExtent(const Shot& s) {
  std::array<int, 4> e{s.w, s.h, -1, -1};
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      if (s.at(x, y) == 0xFFFFFFu)
        e = {std::min(e[0], x), std::min(e[1], y), std::max(e[2], x), std::max(e[3], y)};
  return e;
}

// Whether the letters keep clear of the window's edges by the box's padding: none is cut there.
bool clearOfTheEdges(const Shot& s) {
  const std::array<int, 4> e = whiteExtent(s);
  return e[2] >= 0 && e[0] >= 6 && e[1] >= 6 && e[2] < s.w - 6 && e[3] < s.h - 6;
}

// The rows of the window with white in them, as bands of consecutive rows: one a line of text.
int textBands(const Shot& s) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < s.h; ++y) {
    bool white = false;
    for (int x = 0; x < s.w && !white; ++x) white = s.at(x, y) == 0xFFFFFFu;
    bands += white && !inBand ? 1 : 0;
    inBand = white;
  }
  return bands;
}

TEST_F(WindowTest, AtScaleOneTheNoticeTheHelpAndTheStatisticsAreWholeInTheWindow) {
  // The first picture has no white (see below): white pixels are the display's letters, which
  // must be exactly those of the overlay laid out whole in 320x240.
  auto e = env(0);
  e["INTRO_OSD"] = "1";
  Child intro({kIntro.string(), "--scale", "1", "--filter", "nearest"}, e);
  ASSERT_TRUE(intro.waitFor(pausedAt(0), 15000)) << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  present::Overlay notice;
  notice.message = {std::string(present::flashingNoticeAtStart(false))};
  notice.opacity256 = 256;
  const std::vector<bool> noticeLetters = lettersOf(notice, 320, 240);
  const Shot shown = grabUntil(
      d, w, [&](const Shot& g) { return g.w == 320 && g.h == 240 && whiteOf(g) == noticeLetters; });
  ASSERT_EQ(shown.w, 320);
  ASSERT_EQ(shown.h, 240);
  EXPECT_TRUE(whiteOf(shown) == noticeLetters) << "the notice is not the whole one laid out";
  EXPECT_EQ(textBands(shown), 2) << "the notice wraps onto two lines at 320 pixels";
  EXPECT_TRUE(clearOfTheEdges(shown));

  // The help, in its short form, every binding on a line of its own; it stands alone.
  press(d, w, XK_h);
  present::Overlay help = notice;
  help.helpTitle = "Keys";
  for (const player::KeyRow& row : player::keyRows(player::Edition::window))
    help.help.push_back({row.keys, row.what, row.brief});
  const std::vector<bool> helpLetters = lettersOf(help, 320, 240);
  const Shot helpShot = grabUntil(d, w, [&](const Shot& g) { return whiteOf(g) == helpLetters; });
  EXPECT_TRUE(whiteOf(helpShot) == helpLetters) << "the help is not the whole one laid out";
  EXPECT_TRUE(clearOfTheEdges(helpShot));
  // From near the top to near the bottom: the short form's lines take the height.
  EXPECT_LT(whiteExtent(helpShot)[1], 20);
  EXPECT_GT(whiteExtent(helpShot)[3], 200);
  const present::OverlayLayout layout = present::layoutOverlay(help, 320, 240);
  // A line for each binding but the wheel's two (the arrows' lines do what they do), and the title.
  EXPECT_EQ(layout.help.lines.size(), player::keyRows(player::Edition::window).size() - 2 + 1);
  EXPECT_GE(layout.help.box.y, 0);
  EXPECT_LE(layout.help.box.y + layout.help.box.h, 240);

  // The statistics under the notice: its two lines and seven more, clear of the bottom edge.
  press(d, w, XK_h);
  press(d, w, XK_i);
  const Shot stats = grabUntil(d, w, [](const Shot& g) { return textBands(g) == 9; });
  EXPECT_EQ(textBands(stats), 9);
  EXPECT_TRUE(clearOfTheEdges(stats));
  press(d, w, XK_q);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

TEST_F(WindowTest, TheDisplaySaysTheShowFlashesBeforeTheTitleCardAndRSaysWhichModeIsOn) {
  // The first picture is the name in dark blue on black: white pixels are the display's.
  const auto records = captureRecords({0});
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_NE(records.at(0).rgb(x, y), 0xFFFFFFu)
          << "white in the first picture at " << x << "," << y;
  {
    // Before the title card: the notice (white letters on the black picture), which stays while
    // paused; R replaces it with the mode now on.
    auto e = env(0);
    e["INTRO_OSD"] = "1";
    Child intro({kIntro.string(), "--scale", "2", "--filter", "nearest", "--aspect", "square"}, e);
    ASSERT_TRUE(intro.waitFor(pausedAt(0), 15000)) << intro.out << intro.err;
    EXPECT_NE(intro.out.find("intro: This show flashes the whole screen (R: reduced flashing)"),
              std::string::npos)
        << intro.out;
    const Window w = findWindow(d, "intro", 5000);
    ASSERT_NE(w, 0u);
    const Shot notice = grabUntil(d, w, [](const Shot& g) { return whiteInMessageArea(g) > 200; });
    EXPECT_GT(whiteInMessageArea(notice), 200) << "no notice on the display";
    press(d, w, XK_r);
    // (The plan is made on a thread as the window opens; R switches once it is there.)
    ASSERT_TRUE(intro.waitFor("intro: Reduced flashing on", 60000)) << intro.out;
    const Shot mode = grabUntil(d, w, [&](const Shot& g) {
      return whiteInMessageArea(g) > 200 && messageArea(g) != messageArea(notice);
    });
    EXPECT_GT(whiteInMessageArea(mode), 200);
    EXPECT_NE(messageArea(mode), messageArea(notice)) << "the display still shows the notice";
    press(d, w, XK_q);
    EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
  }
  {
    // Past the title card there is no notice; R still says which mode is on.
    const std::uint32_t n = show::sceneByKey("orbit")->firstRecord + 50;
    auto e = env(n);
    e["INTRO_OSD"] = "1";
    Child intro({kIntro.string(), "--scale", "2", "--filter", "nearest", "--aspect", "square",
                 "--flashing", "reduced"},
                e);
    ASSERT_TRUE(intro.waitFor(pausedAt(n), 15000)) << intro.out << intro.err;
    const Window w = findWindow(d, "intro", 5000);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(waitForTitle(d, w, "intro - Orbiting blocks (paused)", 5000),
              "intro - Orbiting blocks (paused)");
    EXPECT_EQ(whiteInMessageArea(grab(d, w)), 0) << "a notice past the title card";
    press(d, w, XK_r);
    ASSERT_TRUE(intro.waitFor("intro: Flashing as made", 5000)) << intro.out;
    EXPECT_GT(whiteInMessageArea(
                  grabUntil(d, w, [](const Shot& g) { return whiteInMessageArea(g) > 200; })),
              200)
        << "R said nothing on the display";
    press(d, w, XK_q);
    EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
  }
}

TEST_F(WindowTest, EscapeLeavesFullscreenWithoutQuittingThenQuitsWindowed) {
  // Fullscreen needs a window manager.
  const WindowManager wm(server->name);
  ASSERT_TRUE(wm.running()) << "openbox did not start (is it installed?)";
  Child intro({kIntro.string(), "--scale", "1"}, env(100));
  ASSERT_TRUE(intro.waitFor(pausedAt(100), 15000)) << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  auto waitForWidth = [&](int want) { return widthOnceItIs(d, w, want); };
  ASSERT_EQ(waitForWidth(320), 320);
  press(d, w, XK_f);
  EXPECT_EQ(waitForWidth(1280), 1280);
  press(d, w, XK_Escape);
  EXPECT_EQ(waitForWidth(320), 320);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(intro.running()) << "Esc in fullscreen ended the program";
  press(d, w, XK_Escape);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

TEST_F(WindowTest, ADoubleClickOnlyTogglesFullscreenAndAClickPausesOnceItCannotBeOne) {
  // Fullscreen needs a window manager.
  const WindowManager wm(server->name);
  ASSERT_TRUE(wm.running()) << "openbox did not start (is it installed?)";
  Child intro({kIntro.string(), "--scale", "1"}, env(100));
  ASSERT_TRUE(intro.waitFor(pausedAt(100), 15000)) << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  // What the program said so far, for a failure's message.
  const auto said = [&] {
    intro.readSome(100);
    return intro.out + intro.err;
  };
  const std::string paused = "intro - Title card (paused)";
  const std::string playing = "intro - Title card";
  ASSERT_EQ(waitForTitle(d, w, paused, 5000), paused);
  auto waitForWidth = [&](int want) { return widthOnceItIs(d, w, want); };
  ASSERT_EQ(waitForWidth(320), 320);
  // The window has the focus and the pointer first: the window manager's handling of a click
  // that focuses a window can take the click after it.
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  click(d, w, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A double click: fullscreen, and the show stays paused, well past the double-click time.
  click(d, w, 2);
  EXPECT_EQ(waitForWidth(1280), 1280) << said();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(titleOf(d, w), paused) << "the double click resumed the show\n" << said();
  // A single click resumes, once no second click has come; another pauses again.
  click(d, w);
  EXPECT_EQ(waitForTitle(d, w, playing, 5000), playing) << said();
  click(d, w);
  EXPECT_EQ(waitForTitle(d, w, paused, 5000), paused) << said();
  // And a double click leaves fullscreen, still paused.
  click(d, w, 2);
  EXPECT_EQ(waitForWidth(320), 320) << said();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(titleOf(d, w), paused) << "the double click resumed the show\n" << said();
  press(d, w, XK_q);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

// The pointer moved to (x, y) of the window, or its button `button` pressed there (1: the left, 4
// and 5: the wheel's notches up and down).
void pointerTo(Display* d, Window w, int x, int y) {
  int rx = 0;
  int ry = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, -1, rx, ry, 0);
  XSync(d, False);
}
void button(Display* d, unsigned which, bool down) {
  XTestFakeButtonEvent(d, which, down ? True : False, 0);
  XSync(d, False);
}
void clickAt(Display* d, Window w, int x, int y, unsigned which = 1) {
  pointerTo(d, w, x, y);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  button(d, which, true);
  button(d, which, false);
}

// The bar's knob, in its own colour: 0xE8E8E8, which no 6-bit colour of the show expands to (58
// gives 0xEB) and no other part of the bar has, so that with sharp scaling no picture has it.
int knobPixels(const Shot& s) {
  return static_cast<int>(std::count(s.rgb.begin(), s.rgb.end(), 0xE8E8E8u));
}

// The window's bar, laid out as the program lays it out for a 640x400 picture.
player::BarLayout barOf640x400() {
  return player::BarLayout(640, 400, present::glyphScale(400));
}

TEST_F(WindowTest, TheBarShowsWhenThePointerMovesAndWhilePausedAndHidesWhenItRestsWhilePlaying) {
  const std::uint32_t n = show::sceneByKey("orbit")->firstRecord + 50;
  auto e = env(n);
  e["INTRO_OSD"] = "1";
  Child intro({kIntro.string(), "--scale", "2", "--filter", "nearest", "--aspect", "square"}, e);
  ASSERT_TRUE(intro.waitFor(pausedAt(n), 15000)) << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  const auto said = [&] {
    intro.readSome(100);
    return intro.out + intro.err;
  };
  // Paused: the bar is up without the pointer moving, in the strip at the picture's foot.
  const player::BarLayout bar = barOf640x400();
  const auto barUp = [](const Shot& g) { return knobPixels(g) > 40; };
  const auto barDown = [](const Shot& g) { return g.w > 0 && knobPixels(g) == 0; };
  const Shot paused = grabUntil(d, w, barUp);
  ASSERT_TRUE(barUp(paused)) << "no bar while paused\n" << said();
  for (int y = 0; y < bar.base().strip.y; ++y)
    for (int x = 0; x < paused.w; ++x)
      ASSERT_NE(paused.at(x, y), 0xE8E8E8u)
          << "the knob above the bar's strip at " << x << "," << y;
  // The key help takes the picture: the bar gives way while it is up.
  press(d, w, XK_h);
  EXPECT_TRUE(barDown(grabUntil(d, w, barDown, 5000))) << "the bar stayed under the help\n"
                                                       << said();
  press(d, w, XK_h);
  EXPECT_TRUE(barUp(grabUntil(d, w, barUp, 5000))) << "the bar did not come back\n" << said();
  // Playing with the pointer resting in the middle: it goes (after 2 s; the wait only guards a
  // hang).
  pointerTo(d, w, 320, 150);
  press(d, w, XK_space);
  EXPECT_TRUE(barDown(grabUntil(d, w, barDown, 15000))) << "the bar stayed while playing\n"
                                                        << said();
  // A movement brings it back, and it goes again once the pointer rests.
  pointerTo(d, w, 330, 160);
  EXPECT_TRUE(barUp(grabUntil(d, w, barUp, 5000))) << "a movement did not show the bar\n" << said();
  EXPECT_TRUE(barDown(grabUntil(d, w, barDown, 15000))) << "the bar stayed while playing\n"
                                                        << said();
  pointerTo(d, w, -20, -20);
  press(d, w, XK_q);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

TEST_F(WindowTest, AClickOnTheBarSeeksToTheMomentUnderItWithoutPausingAndADragFollowsThePointer) {
  auto e = env(100);
  e["INTRO_OSD"] = "1";
  Child intro({kIntro.string(), "--scale", "2", "--filter", "nearest", "--aspect", "square"}, e);
  ASSERT_TRUE(intro.waitFor(pausedAt(100), 15000)) << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  const auto said = [&] {
    intro.readSome(100);
    return intro.out + intro.err;
  };
  const player::BarLayout bar = barOf640x400();
  const present::Rect track = bar.base().track;
  const int y = track.y + track.h / 2;
  // The moment under a pixel of the track, as the record it lands on.
  const auto recordAt = [&](int x) {
    return static_cast<std::uint32_t>(player::recordAtClock(bar.clockAt(x)));
  };
  // Paused, a click lands on the record under the pointer, exactly, and stays paused.
  const int x1 = track.x + track.w * 3 / 10;
  clickAt(d, w, x1, y);
  ASSERT_TRUE(intro.waitFor(pausedAt(recordAt(x1)), 10000)) << said();
  // Hovering shows the preview over the bar: the picture above the strip changes there.
  const Shot before = grab(d, w);
  const int x2 = track.x + track.w * 6 / 10;
  pointerTo(d, w, x2, y);
  const auto previewed = [&](const Shot& g) {
    int changed = 0;
    for (int yy = 0; yy < bar.base().strip.y; ++yy)
      for (int xx = 0; xx < g.w; ++xx) changed += g.at(xx, yy) != before.at(xx, yy) ? 1 : 0;
    return changed > bar.thumbWidth() * bar.thumbHeight() / 2;
  };
  EXPECT_TRUE(previewed(grabUntil(d, w, previewed, 5000))) << "no preview\n" << said();
  // A drag: pressed at one moment, let go at another, it lands where it was let go.
  const int x3 = track.x + track.w * 8 / 10;
  pointerTo(d, w, x2, y);
  button(d, 1, true);
  for (int x = x2; x <= x3; x += 20) {
    pointerTo(d, w, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pointerTo(d, w, x3, y);
  button(d, 1, false);
  ASSERT_TRUE(intro.waitFor(pausedAt(recordAt(x3)), 10000)) << said();
  // Playing, a click on the bar seeks and the show plays on: well past the double-click time it
  // is still not paused, and it plays in the scene clicked.
  press(d, w, XK_space);
  const std::string dragged = "intro - " + player::stepName(recordAt(x3));
  ASSERT_EQ(waitForTitle(d, w, dragged, 5000), dragged) << said();
  const auto pauses = [&] {
    const std::string out = said();
    std::size_t count = 0;
    for (std::size_t at = out.find("intro: paused at"); at != std::string::npos;
         at = out.find("intro: paused at", at + 1))
      ++count;
    return count;
  };
  const std::size_t pausesBefore = pauses();
  const auto* orbit = show::sceneByKey("orbit");
  const double orbitAt = static_cast<double>(player::clockOf(orbit->firstRecord + 70)) /
                         static_cast<double>(player::kClockLengthNs);
  const int x4 = track.x + static_cast<int>(std::ceil(track.w * orbitAt));
  clickAt(d, w, x4, y);
  EXPECT_EQ(waitForTitle(d, w, "intro - Orbiting blocks", 5000), "intro - Orbiting blocks")
      << said();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(titleOf(d, w), "intro - Orbiting blocks") << "the click on the bar paused\n" << said();
  EXPECT_EQ(pauses(), pausesBefore) << "the show paused after the click on the bar\n" << said();
  pointerTo(d, w, -20, -20);
  press(d, w, XK_q);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

TEST_F(WindowTest, TheWheelSeeksFiveSecondsANotchUpOnDownBack) {
  const std::uint32_t n = 1000;
  Child intro({kIntro.string(), "--scale", "1"}, env(n));
  ASSERT_TRUE(intro.waitFor(pausedAt(n), 15000)) << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  const auto five = static_cast<std::uint32_t>(player::kSeekRetraces);
  clickAt(d, w, 160, 100, 4);  // a notch up: 5 s on
  ASSERT_TRUE(intro.waitFor(pausedAt(n + five), 10000)) << intro.out << intro.err;
  clickAt(d, w, 160, 100, 5);  // two down: 10 s back
  clickAt(d, w, 160, 100, 5);
  ASSERT_TRUE(intro.waitFor(pausedAt(n - five), 10000)) << intro.out << intro.err;
  pointerTo(d, w, -20, -20);
  press(d, w, XK_q);
  EXPECT_EQ(intro.waitExit(5000), 0) << intro.err;
}

// With stdout or stderr closed, the window's status lines and warnings must not reach the window
// system's connection (which would otherwise take the free descriptor): the window goes on
// answering its keys, and Esc ends it. The data folder is empty, so that there are warnings for
// stderr. The program starts paused at a busy picture; once that picture is on screen, the pause
// line has been written too (it follows at once on the same thread).
class ClosedStream : public WindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(ClosedStream, LeavesTheWindowWorking) {
  const int closed = GetParam();
  const fs::path data = fs::temp_directory_path() / ("intro-nodata-" + std::to_string(getpid()));
  fs::create_directories(data);
  Child intro({kIntro.string(), "--scale", "1", "--data", data.string()}, env(2000),
              fs::current_path(), {closed});
  // What the open stream shows: the warnings on stderr come first, the pause line on stdout last.
  ASSERT_TRUE(intro.waitFor(closed == 1 ? "intro: warning" : pausedAt(2000), 15000))
      << intro.out << intro.err;
  const Window w = findWindow(d, "intro", 5000);
  ASSERT_NE(w, 0u);
  bool shown = false;
  for (const auto end = Clock::now() + std::chrono::seconds(10); !shown && Clock::now() < end;) {
    const Shot s = grab(d, w);
    shown = std::set(s.rgb.begin(), s.rgb.end()).size() >= 8;
  }
  ASSERT_TRUE(shown) << "the paused picture never appeared: " << intro.err;
  for (int step = 0; step < 5; ++step) press(d, w, XK_period);  // each step: one more status line
  press(d, w, XK_Escape);
  EXPECT_EQ(intro.waitExit(10000), 0) << "the window did not end on Esc: " << intro.err;
  fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(StdoutOrStderr, ClosedStream, ::testing::Values(1, 2),
                         [](const auto& info) {
                           return std::string(info.param == 1 ? "stdout" : "stderr") + "_closed";
                         });

// A video driver named in SDL_VIDEODRIVER that cannot start is named as the cause, even with a
// display there to use: the program does not pretend there is no display and record instead.
TEST_F(WindowTest, ADriverThatCannotStartIsNamed) {
  const fs::path dir = fs::temp_directory_path() / ("intro-driver-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto e = env();
  e["SDL_VIDEODRIVER"] = "no-such-driver";
  Child intro({kIntro.string(), "--scale", "1"}, e, dir);
  EXPECT_EQ(intro.waitExit(15000), 1) << intro.err;
  EXPECT_NE(intro.err.find("\"no-such-driver\""), std::string::npos) << intro.err;
  EXPECT_NE(intro.err.find("SDL_VIDEODRIVER"), std::string::npos) << intro.err;
  EXPECT_EQ(intro.err.find("no display"), std::string::npos) << intro.err;
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

TEST(Headless, WithoutADisplayItSaysSoAndRecordsAVideoBesideWhatIsThere) {
  const fs::path dir = fs::temp_directory_path() / ("intro-headless-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // A video from before is not overwritten: the next free name is used.
  { std::ofstream(dir / "intro.mp4") << "an earlier video"; }
  Child intro({kIntro.string()}, {}, dir);
  ASSERT_TRUE(intro.waitFor("intro-2.mp4", 10000)) << intro.err;
  // Our line about it (libraries may have said something before).
  const std::size_t at = intro.err.rfind('\n', intro.err.find("intro-2.mp4"));
  const std::size_t from = at == std::string::npos ? 0 : at + 1;
  const std::string first = intro.err.substr(from, intro.err.find('\n', from) - from);
  EXPECT_NE(first.find("no display"), std::string::npos) << first;
  EXPECT_NE(first.find((dir / "intro-2.mp4").string()), std::string::npos) << first;
  intro.signal(SIGINT);
  intro.waitExit(10000);
  std::ifstream earlier(dir / "intro.mp4");
  std::string text((std::istreambuf_iterator<char>(earlier)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "an earlier video");
  fs::remove_all(dir);
}

TEST(Headless, AnUnreachableDisplayIsNamed) {
  const fs::path dir = fs::temp_directory_path() / ("intro-nodisplay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // A display number no server has: a path-like name that cannot exist.
  Child intro({kIntro.string()}, {{"DISPLAY", ":4095.0"}}, dir);
  ASSERT_TRUE(intro.waitFor("recording the show to", 10000)) << intro.err;
  EXPECT_NE(intro.err.find("cannot reach the X display :4095.0"), std::string::npos) << intro.err;
  intro.signal(SIGINT);
  intro.waitExit(10000);
  fs::remove_all(dir);
}

}  // namespace
