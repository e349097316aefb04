// The bar in the window's pixels: labels that never meet, shortened or left out where the room
// is short; the time beside the track or under it; the pointer's moment and the knob agreeing at
// every pixel; the parts that seek and that keep a click from the picture; the preview inside the
// picture, over the bar.
#include "host/player/bar_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "host/player/bar.hpp"
#include "host/player/player.hpp"
#include "show/timeline.hpp"

namespace player {
namespace {

TEST(BarLayout, ALabelIsWholeCutWithAStopOrLeftOut) {
  const struct {
    const char* text;
    int roomPx;
    int charPx;
    const char* want;
  } cases[] = {
      {"Orbiting blocks", 120, 8, "Orbiting blocks"},  // exactly its 15 letters
      {"Orbiting blocks", 200, 8, "Orbiting blocks"},
      {"Orbiting blocks", 119, 8, "Orbiting bloc."},  // 14 letters' room
      {"Orbiting blocks", 80, 8, "Orbiting."},        // the space before the stop goes
      {"Point-light logo", 56, 8, "Point."},          // and the hyphen
      {"Orbiting blocks", 48, 16, "Or."},             // three letters of 16 pixels
      {"Orbiting blocks", 47, 16, ""},                // not even three: left out
      {"Zoom", 32, 8, "Zoom"},
      {"Zoom", 31, 8, "Zo."},
      {"Zoom", 0, 8, ""},
      {"Zoom", -5, 8, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fitLabel(c.text, c.roomPx, c.charPx), c.want)
        << c.text << " in " << c.roomPx << " px of " << c.charPx << " px letters";
}

// The sizes of picture a window shows: --scale 1, a 1366x768 display's window and fullscreen, a
// large one, a narrow one.
const std::tuple<int, int, int> kSizes[] = {
    {320, 240, 1}, {640, 480, 1}, {1024, 768, 2}, {1280, 960, 2}, {1920, 1440, 4}, {240, 180, 1},
};

TEST(BarLayout, LabelsStandAtTheirMarksInsideTheTrackAndNeverMeet) {
  const std::vector<BarMark> marks = barMarks();
  for (const auto& [w, h, s] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at scale " + std::to_string(s));
    const BarLayout layout(w, h, s);
    const present::BarDrawing& b = layout.base();
    // Along the picture's bottom edge, its whole width.
    EXPECT_EQ(b.strip.x, 0);
    EXPECT_EQ(b.strip.w, w);
    EXPECT_EQ(b.strip.y + b.strip.h, h);
    EXPECT_GT(b.strip.y, h / 2);
    // A mark for each scene and the closing delay.
    ASSERT_EQ(b.marks.size(), marks.size() + 1);
    int end = b.track.x;  // where the last label ended
    std::size_t shown = 0;
    for (const present::BarText& t : b.texts) {
      const int right = t.x + static_cast<int>(t.text.size()) * 8 * s;
      EXPECT_GT(t.x, end) << "\"" << t.text << "\" meets the label before it";
      EXPECT_LE(right, b.track.x + b.track.w) << "\"" << t.text << "\" runs past the track";
      EXPECT_GE(t.y, b.strip.y);
      EXPECT_LE(t.y + 16 * s, b.track.y);
      end = right;
      // Each label is its scene's name, or the closing delay's, whole or cut with a stop, and
      // stands just right of its own mark.
      bool found = false;
      for (std::size_t i = 0; i < b.marks.size(); ++i) {
        const std::string name = i < marks.size() ? marks[i].name : barClosing().label;
        const bool cut = t.text.back() == '.' &&
                         name.compare(0, t.text.size() - 1, t.text, 0, t.text.size() - 1) == 0;
        if ((t.text == name || cut) && t.x == b.marks[i].x + 2 * s) found = true;
      }
      EXPECT_TRUE(found) << "\"" << t.text << "\" is no scene's label at its mark";
      ++shown;
    }
    if (w >= 320) {
      EXPECT_GE(shown, 5u) << "most scenes keep a label";
    }
  }
  // Where the room allows, every name is whole.
  const BarLayout wide(3200, 2400, 1);
  ASSERT_EQ(wide.base().texts.size(), marks.size() + 1);
  for (std::size_t i = 0; i < marks.size(); ++i)
    EXPECT_EQ(wide.base().texts[i].text, marks[i].name);
  EXPECT_EQ(wide.base().texts.back().text, barClosing().label);
}

TEST(BarLayout, TheTimeStandsBesideTheTrackWhereItKeepsTwoThirdsOfTheWidthElseUnderIt) {
  for (const auto& [w, h, s] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const BarLayout layout(w, h, s);
    const present::BarDrawing b = layout.at(clockOf(956));
    const present::BarText& time = b.texts.back();
    EXPECT_EQ(time.text, "0:13.66 / 1:08.09");
    const int timeW = static_cast<int>(time.text.size()) * 8 * s;
    EXPECT_LE(time.x + timeW, w) << "the time runs out of the picture";
    const int besideW = w - 16 * s - timeW - 8 * s;  // the track's width beside the time
    EXPECT_EQ(layout.timeBeside(), besideW * 3 >= w * 2);
    if (layout.timeBeside()) {
      EXPECT_GT(time.x, b.track.x + b.track.w);
      EXPECT_LT(time.y, b.track.y + b.track.h);
    } else {
      EXPECT_GE(time.y, b.track.y + b.track.h);
      EXPECT_EQ(b.track.w, w - 16 * s);
    }
    EXPECT_LE(time.y + 16 * s, h);
  }
  EXPECT_FALSE(BarLayout(320, 240, 1).timeBeside());
  EXPECT_TRUE(BarLayout(640, 480, 1).timeBeside());
  EXPECT_TRUE(BarLayout(1024, 768, 2).timeBeside());
}

TEST(BarLayout, ThePointersMomentAndTheKnobAgreeAtEveryPixelOfTheTrack) {
  for (const auto& [w, h, s] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const BarLayout layout(w, h, s);
    const present::Rect t = layout.base().track;
    EXPECT_EQ(layout.clockAt(t.x), 0);
    EXPECT_EQ(layout.clockAt(t.x - 50), 0);
    EXPECT_EQ(layout.clockAt(t.x + t.w), kClockLengthNs);
    EXPECT_EQ(layout.clockAt(w + 50), kClockLengthNs);
    std::int64_t before = -1;
    for (int x = t.x; x <= t.x + t.w; ++x) {
      const std::int64_t ns = layout.clockAt(x);
      ASSERT_GT(ns, before) << "at x " << x;
      before = ns;
      // The knob for the moment under the pointer stands under the pointer.
      const present::BarDrawing b = layout.at(ns);
      ASSERT_EQ(b.playedX, x);
      ASSERT_EQ(b.knob.x + b.knob.w / 2, x);
    }
    // A press on a scene's mark lands in that scene, one left of it before; on the closing
    // delay's first striped pixel, in the delay.
    const std::vector<BarMark> marks = barMarks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const int x = layout.base().marks[i].x;
      EXPECT_GE(recordAtClock(layout.clockAt(x)), marks[i].first) << marks[i].name;
      if (i > 0) {
        EXPECT_LT(recordAtClock(layout.clockAt(x - 1)), marks[i].first) << marks[i].name;
      }
    }
    const present::Rect closing = layout.base().closing;
    EXPECT_EQ(layout.base().marks.back().x, closing.x);
    EXPECT_GE(layout.clockAt(closing.x), kClosingDelayStartNs);
    EXPECT_LT(layout.clockAt(closing.x - 1), kClosingDelayStartNs);
    EXPECT_EQ(closing.x + closing.w, t.x + t.w);
  }
}

TEST(BarLayout, TheLabelsAndTheTrackSeekTheWholeStripKeepsAClickFromThePicture) {
  for (const auto& [w, h, s] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const BarLayout layout(w, h, s);
    const present::BarDrawing& b = layout.base();
    const present::Rect t = b.track;
    const struct {
      int x, y;
      bool onStrip, seeks;
    } points[] = {
        {t.x + t.w / 2, t.y + t.h / 2, true, true},       // the track
        {t.x, b.strip.y, true, true},                     // the labels' row
        {0, t.y, true, true},                             // left of the track: its start
        {t.x + t.w / 2, b.strip.y - 1, false, false},     // the picture above
        {t.x + t.w / 2, h, false, false},                 // below the picture
        {-1, t.y, false, false},                          // left of the picture
        {w - 1, b.strip.y + b.strip.h - 1, true, false},  // the corner, under or by the time
    };
    for (const auto& p : points) {
      EXPECT_EQ(layout.onStrip(p.x, p.y), p.onStrip) << p.x << "," << p.y;
      EXPECT_EQ(layout.seeks(p.x, p.y), p.seeks) << p.x << "," << p.y;
    }
  }
}

TEST(BarLayout, ThePreviewStaysInsideThePictureOverTheBarInThePicturesShape) {
  for (const auto& [w, h, s] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const BarLayout layout(w, h, s);
    EXPECT_NEAR(static_cast<double>(layout.thumbWidth()) / layout.thumbHeight(),
                static_cast<double>(w) / h, 0.05);
    for (const int x : {0, w / 3, w / 2, w - 1}) {
      for (const std::int64_t ns : {std::int64_t{0}, clockOf(2500), kClosingDelayStartNs + 1}) {
        present::BarDrawing b = layout.at(0);
        layout.addPreview(b, x, previewLabel(ns));
        const present::Rect box = b.previewBox;
        EXPECT_GE(box.x, 0);
        EXPECT_LE(box.x + box.w, w);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.y + box.h, b.strip.y) << "the preview covers the bar";
        // Centred on the pointer where the picture leaves room.
        if (x - box.w / 2 >= 0 && x + box.w / 2 < w) {
          EXPECT_LE(std::abs(box.x + box.w / 2 - x), 1);
        }
        // The thumbnail and its label inside the box, the label under the thumbnail.
        EXPECT_GE(b.thumb.x, box.x);
        EXPECT_LE(b.thumb.x + b.thumb.w, box.x + box.w);
        EXPECT_EQ(b.thumb.w, layout.thumbWidth());
        EXPECT_GE(b.previewLabel.x, box.x);
        EXPECT_LE(b.previewLabel.x + static_cast<int>(b.previewLabel.text.size()) * 8 * s,
                  box.x + box.w);
        EXPECT_GE(b.previewLabel.y, b.thumb.y + b.thumb.h);
        EXPECT_LE(b.previewLabel.y + 16 * s, box.y + box.h);
        EXPECT_FALSE(b.previewLabel.text.empty());
      }
    }
  }
}

}  // namespace
}  // namespace player
