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

namespace present {
namespace {

std::vector<HelpRow> windowRows() {
  std::vector<HelpRow> rows;
  for (const player::KeyRow& r : player::keyRows(player::Edition::window))
    rows.push_back({r.keys, r.what});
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
  const std::vector<HelpRow> rows{{"A", "one two three four five six seven"}, {"Long, Keys", "x"}};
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

}  // namespace
}  // namespace present
