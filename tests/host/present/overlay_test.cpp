// The on-screen display's key help: laid out to the width it has, and drawn whole inside the
// picture's area at the window sizes people use.
#include "host/present/overlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/player/keymap.hpp"
#include "host/player/messages.hpp"
#include "host/player/pacing.hpp"
#include "host/present/flashing_switch.hpp"

namespace present {
namespace {

std::vector<HelpRow> windowRows() {
  std::vector<HelpRow> rows;
  for (const player::KeyRow& r : player::keyRows(player::Edition::window))
    rows.push_back({r.keys, r.what, r.brief});
  return rows;
}

std::string words(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + ' ';
  std::istringstream in(all);
  std::string out;
  for (std::string w; in >> w;) out += w + ' ';
  return out;
}

TEST(HelpLines, EveryLineFitsAndNothingIsLostAtAnyWidth) {
  const std::vector<HelpRow> rows = windowRows();
  std::vector<std::string> whole{"Keys"};
  for (const HelpRow& r : rows) whole.push_back(r.keys + ' ' + r.what);
  struct Case {
    int columns;
    std::size_t lines;  // 0: more than one line for some row
  };
  for (const Case c : {Case{120, rows.size() + 1}, Case{77, 0}, Case{45, 0}, Case{24, 0}}) {
    SCOPED_TRACE(c.columns);
    const std::vector<std::string> lines = helpLines("Keys", rows, c.columns);
    for (const std::string& l : lines) EXPECT_LE(l.size(), std::size_t(c.columns)) << l;
    EXPECT_EQ(words(lines), words(whole));
    if (c.lines != 0)
      EXPECT_EQ(lines.size(), c.lines);
    else
      EXPECT_GT(lines.size(), rows.size() + 1);
  }
}

TEST(HelpLines, WhatTheKeysDoStartsInOneColumnAndWrapsUnderItself) {
  const std::vector<HelpRow> rows{{"A", "one two three four five six seven", ""},
                                  {"Long, Keys", "x", ""}};
  EXPECT_EQ(helpLines("Keys", rows, 41), (std::vector<std::string>{
                                             "Keys",
                                             "  A           one two three four five six",
                                             "              seven",
                                             "  Long, Keys  x",
                                         }));
  // Too narrow for a column beside the keys: what they do goes under them.
  EXPECT_EQ(helpLines("", rows, 24), (std::vector<std::string>{
                                         "  A",
                                         "    one two three four",
                                         "    five six seven",
                                         "  Long, Keys",
                                         "    x",
                                     }));
}

TEST(DrawOverlay, TheKeyHelpIsDrawnWholeInsideTheAreaAtCommonWindowSizes) {
  for (const auto& [w, h] :
       {std::pair{640, 480}, std::pair{960, 720}, std::pair{1280, 960}, std::pair{320, 240}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // The area sits inside a larger output, which must stay untouched around it.
    const int pitch = w + 20;
    std::vector<std::uint32_t> out(std::size_t(pitch) * std::size_t(h + 20), 0xFF808080U);
    Overlay overlay;
    overlay.helpTitle = "Keys";
    overlay.help = windowRows();
    overlay.opacity256 = 256;
    const Scaler::Rows rows =
        drawOverlay(overlay, overlayFont(FontBytes{}), out.data(), pitch, Rect{10, 10, w, h});
    int minX = pitch, maxX = -1, minY = h + 20, maxY = -1;
    for (int y = 0; y < h + 20; ++y)
      for (int x = 0; x < pitch; ++x)
        if (out[std::size_t(y) * std::size_t(pitch) + std::size_t(x)] != 0xFF808080U) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    // The box is centred and clear of the area's edges: no line runs off the side.
    EXPECT_GT(minX, 10);
    EXPECT_LT(maxX, 10 + w - 1);
    EXPECT_GE(minY, 10);
    EXPECT_LE(maxY, 10 + h - 1);
    EXPECT_LT(std::abs((minX - 10) - (10 + w - 1 - maxX)), 2);
    EXPECT_EQ(rows.first, minY);
    EXPECT_EQ(rows.last, maxY + 1);
  }
}

TEST(WrapText, WrapsAtSpacesAndBreaksOnlyAWordLongerThanTheLine) {
  struct Case {
    std::string text;
    int columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"This show flashes", 40, {"This show flashes"}},
      {"This show flashes", 9, {"This show", "flashes"}},
      {"This show flashes", 4, {"This", "show", "flas", "hes"}},
      {"  two  spaces  ", 20, {"two spaces"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"", 10, {""}},
      {"a b", 0, {"a", "b"}},  // at least one column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.columns));
    EXPECT_EQ(wrapText(c.text, c.columns), c.lines);
  }
}

// The texts a user meets: the notice about flashing, a paused line, the help, the statistics.
Overlay everyText() {
  Overlay o;
  o.message = {std::string(flashingNoticeAtStart(false))};
  player::Status paused;
  paused.paused = true;
  paused.record = 956;
  o.message.push_back(player::messageFor(player::Event::paused, paused));
  player::PresentationStats stats;
  stats.refreshHz = 144;
  stats.path = "opengl, x11";
  stats.presented = 4766;
  stats.deadlineP99Ns = 1'234'567;
  o.stats = player::statisticsLines(stats);
  o.helpTitle = "Keys";
  o.help = windowRows();
  o.opacity256 = 256;
  return o;
}

bool inside(const Rect& box, int w, int h) {
  return box.x >= 0 && box.y >= 0 && box.x + box.w <= w && box.y + box.h <= h;
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(LayoutOverlay, EveryTextFitsWholeDownTo320x240) {
  struct Case {
    int w, h;
    bool brief;         // the help in its short form
    int helpGlyphRows;  // 8: glyphs of half height
  };
  const Overlay all = everyText();
  Overlay texts = all, help = all;
  texts.help.clear();
  help.message.clear();
  help.stats.clear();
  for (const Case c : {Case{320, 240, true, 8}, Case{400, 300, true, 8}, Case{640, 480, true, 16},
                       Case{1280, 960, false, 16}, Case{1366, 768, false, 16}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const OverlayLayout l = layoutOverlay(texts, c.w, c.h);
    const OverlayLayout h = layoutOverlay(help, c.w, c.h);
    std::string messageWords, statsWords;
    for (const std::string& m : all.message) messageWords += m + ' ';
    for (const std::string& m : all.stats) statsWords += m + ' ';
    EXPECT_EQ(words(l.message.lines), words({messageWords}));
    EXPECT_EQ(words(l.stats.lines), words({statsWords}));
    for (const TextBox* t : {&l.message, &l.stats, &h.help}) {
      EXPECT_TRUE(inside(t->box, c.w, c.h))
          << t->box.x << "," << t->box.y << " " << t->box.w << "x" << t->box.h;
      const int pad = 6 * t->scale;
      for (const std::string& line : t->lines)
        EXPECT_LE(static_cast<int>(line.size()) * 8 * t->scale, t->box.w - 2 * pad) << line;
      EXPECT_LE(static_cast<int>(t->lines.size() - 1) * t->lineH + t->glyphRows * t->scale,
                t->box.h - 2 * pad);
    }
    // The message at the top left, the statistics under it, clear of each other.
    EXPECT_LE(l.message.box.y + l.message.box.h, l.stats.box.y);
    EXPECT_EQ(l.message.box.x, l.stats.box.x);
    // The help: every key is in it, in the short form by its first name and short words.
    EXPECT_EQ(h.helpBrief, c.brief);
    EXPECT_EQ(h.help.glyphRows, c.helpGlyphRows);
    const std::vector<std::string> wanted =
        c.brief ? briefHelpLines("Keys", all.help, c.w / 8 - 3) : helpLines("Keys", all.help, 1000);
    EXPECT_EQ(words(h.help.lines), words(wanted));
    // All at once: the help where it is alone; the others where it leaves them room, else not.
    const OverlayLayout a = layoutOverlay(all, c.w, c.h);
    EXPECT_EQ(a.help.lines, h.help.lines);
    EXPECT_EQ(a.message.lines,
              overlap(l.message.box, h.help.box) ? std::vector<std::string>{} : l.message.lines);
    EXPECT_EQ(a.stats.lines,
              overlap(l.stats.box, h.help.box) ? std::vector<std::string>{} : l.stats.lines);
  }
}

TEST(LayoutOverlay, TheShortHelpNamesEveryBindingOnItsOwnLineButOneThatRepeatsAnother) {
  const std::vector<HelpRow> rows = windowRows();
  const std::vector<std::string> lines = briefHelpLines("Keys", rows, 37);
  // A row that does what an earlier one does (the wheel's, beside the arrows') is left to it.
  std::vector<HelpRow> kept;
  std::vector<std::string> left;
  for (const HelpRow& r : rows) {
    EXPECT_FALSE(r.brief.empty()) << r.keys;
    const bool repeats =
        std::any_of(kept.begin(), kept.end(), [&](const HelpRow& k) { return k.brief == r.brief; });
    if (repeats)
      left.push_back(r.keys);
    else
      kept.push_back(r);
  }
  EXPECT_EQ(left, (std::vector<std::string>{"Wheel up", "Wheel down"}));
  ASSERT_EQ(lines.size(), kept.size() + 1);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(kept[i].keys);
    const std::string first = kept[i].keys.substr(0, kept[i].keys.find(", "));
    EXPECT_EQ(lines[i + 1].substr(0, first.size() + 3), "  " + first + ' ');
    EXPECT_NE(lines[i + 1].find(kept[i].brief), std::string::npos);
  }
}

}  // namespace
}  // namespace present
