// The font: the packer's reading of the text drawing, and the committed font.fnt's glyphs:
// which codes have ink, and the metrics every glyph shares.
#include "tools/font.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/tools/committed_assets.hpp"

namespace tools::testing {
namespace {

// Builds the text drawing of one glyph: a header line with the code, then one line per row. The
// code, row count and row width go in unchecked, so the rejection cases can use it to make
// malformed drawings too.
std::string glyphText(int code, const std::vector<std::string>& rows) {
  std::string text = "glyph " + std::to_string(code) + " x\n";
  for (const std::string& row : rows) {
    text += row + "\n";
  }
  return text;
}

// Sixteen rows of eight clear cells: a valid blank glyph that a test alters in one place.
std::vector<std::string> blankRows() {
  return std::vector<std::string>(16, "........");
}

TEST(FontPacking, RowBytesPutTheLeftmostCellInBit7) {
  std::vector<std::string> rows = blankRows();
  rows[0] = "#.......";
  rows[1] = ".......#";
  // Read from the left as bits 7 to 0, this row is 11010010, which is 0xD2.
  rows[2] = "##.#..#.";
  rows[15] = "########";
  // The comment line and the blank line ahead of the glyph must be skipped without shifting its
  // rows.
  const Bytes font = packFont("# a comment\n\n" + glyphText(65, rows));
  ASSERT_EQ(font.size(), 4096u);
  EXPECT_EQ(font[65 * 16 + 0], 0x80);
  EXPECT_EQ(font[65 * 16 + 1], 0x01);
  EXPECT_EQ(font[65 * 16 + 2], 0xD2);
  EXPECT_EQ(font[65 * 16 + 15], 0xFF);
  for (int r = 3; r < 15; ++r) {
    EXPECT_EQ(font[65 * 16 + r], 0) << "row " << r;
  }
  for (std::size_t i = 0; i < font.size(); ++i) {
    // Sixteen bytes per glyph make i / 16 the code that byte i belongs to; glyph 65 owns bytes
    // 1040 to 1055.
    if (i / 16 != 65) {
      ASSERT_EQ(font[i], 0) << "byte " << i << " belongs to a glyph the text does not draw";
    }
  }
}

// Codes 0 and 255 are the two ends of the table: row 7 lands at byte 7 and at byte 4087 of 4096.
TEST(FontPacking, GlyphsLandAtSixteenTimesTheirCode) {
  std::vector<std::string> rows = blankRows();
  rows[7] = "...##...";
  const Bytes font = packFont(glyphText(0, rows) + "\n" + glyphText(255, rows));
  EXPECT_EQ(font[0 * 16 + 7], 0x18);
  EXPECT_EQ(font[255 * 16 + 7], 0x18);
}

TEST(FontPacking, RejectsMalformedDrawings) {
  std::vector<std::string> shortRow = blankRows();
  shortRow[3] = ".......";
  std::vector<std::string> badCell = blankRows();
  badCell[3] = "...x....";
  std::vector<std::string> fifteen = blankRows();
  fifteen.pop_back();
  std::vector<std::string> seventeen = blankRows();
  seventeen.push_back("........");
  // Each text breaks one rule. Fifteen rows appear twice because a glyph can be cut short by the
  // end of the text or by the next header.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a row of 7 cells", glyphText(65, shortRow)},
      {"a cell other than # and .", glyphText(65, badCell)},
      {"15 rows", glyphText(65, fifteen)},
      {"15 rows before the next glyph", glyphText(65, fifteen) + glyphText(66, blankRows())},
      {"17 rows", glyphText(65, seventeen)},
      {"code 256", glyphText(256, blankRows())},
      {"a code that is not a number", "glyph A A\n"},
      {"a glyph drawn twice", glyphText(65, blankRows()) + glyphText(65, blankRows())},
      {"a stray line", "hello\n"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(packFont(c.text), std::runtime_error) << c.what;
  }
}

class CommittedFont : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share one loaded copy and must only
  // read it.
  static void SetUpTestSuite() { font_ = committed("data/font.fnt"); }

  // The index is not checked, which is why the tests assert the 4096-byte size before calling this
  // or the helpers built on it.
  static std::uint8_t row(int code, int r) {
    return font_[static_cast<std::size_t>(code) * 16 + r];
  }
  static bool hasInk(int code) {
    for (int r = 0; r < 16; ++r) {
      if (row(code, r) != 0) return true;
    }
    return false;
  }
  // Gives -1 for a glyph without ink, a value that matches no real row.
  static int topInkRow(int code) {
    for (int r = 0; r < 16; ++r) {
      if (row(code, r) != 0) return r;
    }
    return -1;
  }
  static int bottomInkRow(int code) {
    for (int r = 15; r >= 0; --r) {
      if (row(code, r) != 0) return r;
    }
    return -1;
  }

  static inline Bytes font_;
};

// Rows count from 0 at the top, so capitals fill rows 3 to 12, ten rows in all, and small letters
// without ascenders start at row 6.
constexpr int kCapTop = 3;
constexpr int kXHeightTop = 6;
constexpr int kBaseline = 12;

TEST_F(CommittedFont, Has256GlyphsOf16Rows) {
  ASSERT_EQ(font_.size(), 4096u);
}

TEST_F(CommittedFont, InksExactlyThePrintableCharactersBesidesTheBlank) {
  ASSERT_EQ(font_.size(), 4096u);
  for (int code = 0; code < 256; ++code) {
    // Code 32, the space, falls just outside this range and must stay blank.
    const bool printable = code >= 33 && code <= 126;
    EXPECT_EQ(hasInk(code), printable) << "code " << code;
  }
}

TEST_F(CommittedFont, PrintableGlyphsAreAllDifferent) {
  ASSERT_EQ(font_.size(), 4096u);
  std::set<std::vector<std::uint8_t>> seen;
  // Starts at the space, so a printable glyph left blank would also count as a repeat.
  for (int code = 32; code <= 126; ++code) {
    const std::vector<std::uint8_t> glyph(font_.begin() + code * 16,
                                          font_.begin() + code * 16 + 16);
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph " << code << " repeats an earlier one";
  }
}

TEST_F(CommittedFont, KeepsTheRightmostColumnClear) {
  ASSERT_EQ(font_.size(), 4096u);
  for (int code = 0; code < 256; ++code) {
    for (int r = 0; r < 16; ++r) {
      // Bit 0 is the rightmost of the eight cells.
      EXPECT_EQ(row(code, r) & 0x01, 0) << "code " << code << " row " << r;
    }
  }
}

// One baseline and one cap height: the rows where each group of characters starts and ends.
TEST_F(CommittedFont, SharesOneBaselineAndCapHeight) {
  ASSERT_EQ(font_.size(), 4096u);
  const struct {
    std::string_view characters;
    int top;
    int bottom;
  } groups[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", kCapTop, kBaseline},
      {"bdfhkl", kCapTop, kBaseline},
      {"acemnorsuvwxz", kXHeightTop, kBaseline},
      {"gpqy", kXHeightTop, 15},
      {"ij", 4, -1},
      {"t", 4, kBaseline},
  };
  for (const auto& g : groups) {
    for (const char ch : g.characters) {
      EXPECT_EQ(topInkRow(ch), g.top) << "'" << ch << "' top";
      // A bottom of -1 means the group shares no last row: j descends and i does not.
      if (g.bottom >= 0) {
        EXPECT_EQ(bottomInkRow(ch), g.bottom) << "'" << ch << "' bottom";
      }
    }
  }
}

TEST_F(CommittedFont, OnlyGJPQYDescendBelowTheBaseline) {
  ASSERT_EQ(font_.size(), 4096u);
  const std::string_view descending = "gjpqy";
  for (int code = 'A'; code <= 'z'; ++code) {
    // Skips the punctuation at codes 91 to 96, between Z and a.
    if (!std::isalpha(code)) continue;
    const bool descends = bottomInkRow(code) > kBaseline;
    EXPECT_EQ(descends, descending.find(static_cast<char>(code)) != std::string_view::npos)
        << "'" << static_cast<char>(code) << "'";
    if (descends) {
      // A descender must reach at least two rows below the baseline.
      EXPECT_GE(bottomInkRow(code), 14) << "'" << static_cast<char>(code) << "' descender";
    }
  }
}

// The marks of the show's text: the dots and exclamation marks stand on the baseline with the
// letters, and the hyphens of the title hang at mid-height between capitals.
TEST_F(CommittedFont, PlacesTheMarksOfTheShowsText) {
  ASSERT_EQ(font_.size(), 4096u);
  for (const char mark : {'.', '!'}) {
    EXPECT_EQ(bottomInkRow(mark), kBaseline) << "'" << mark << "'";
  }
  EXPECT_EQ(topInkRow('!'), kCapTop);
  // Together these two checks keep the hyphen's ink within rows 6 to 9. A blank hyphen fails the
  // first, since its top row is -1.
  EXPECT_GT(topInkRow('-'), kCapTop + 2);
  EXPECT_LT(bottomInkRow('-'), kBaseline - 2);
}

}  // namespace
}  // namespace tools::testing
