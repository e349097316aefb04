// The flash analyser on short made-up sequences whose answers are known from the definitions,
// and the light measures it rests on.
#include "host/present/flash_analyser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/present/light.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"
#include "show/timeline.hpp"
#include "tests/support/show_run.hpp"

namespace present {
namespace {

// A double's bits (the web build's standard library has no std::bit_cast).
std::uint64_t bitsOf(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

constexpr std::uint32_t kBlack = 0xFF000000U;
constexpr std::uint32_t kWhite = 0xFFFFFFFFU;

constexpr std::uint32_t grey(int v) {
  return 0xFF000000U | (std::uint32_t(v) << 16) | (std::uint32_t(v) << 8) | std::uint32_t(v);
}
constexpr std::uint32_t rgb(int r, int g, int b) {
  return 0xFF000000U | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// A sequence of pictures with two areas: the first `sharePercent` of the pixels (row by row)
// show colour index 1, the rest index 0; `colours(k)` gives both areas' colours of picture k.
// A `layout` puts other indices on the pixels, and `bands` colours index i with bands(k, i).
struct Sequence {
  using Colours = std::function<std::pair<std::uint32_t, std::uint32_t>(int)>;  // {area, rest}
  using Layout = std::function<std::uint8_t(int x, int y)>;
  using Bands = std::function<std::uint32_t(int k, int index)>;
  Sequence(int share, int count, Colours c, Layout l = {}, Bands b = {})
      : sharePercent(share),
        pictures(count),
        colours(std::move(c)),
        layout(std::move(l)),
        bands(std::move(b)) {}

  int sharePercent;
  int pictures;
  Colours colours;
  Layout layout;
  Bands bands;
};

// The counts of the worst second of the sequence.
FlashCounts worstSecond(const Sequence& s) {
  std::vector<std::uint8_t> indices(display::kPictureBytes, 0);
  const std::size_t inArea = display::kPictureBytes * std::size_t(s.sharePercent) / 100;
  for (std::size_t i = 0; i < display::kPictureBytes; ++i)
    indices[i] = s.layout ? s.layout(int(i % 320), int(i / 320)) : i < inArea ? 1 : 0;
  FlashAnalyser analyser;
  FlashCounts worst;
  Palette palette{};
  for (int k = 0; k < s.pictures; ++k) {
    if (s.bands) {
      for (int i = 0; i < 256; ++i) palette[std::size_t(i)] = s.bands(k, i);
    } else {
      const auto [area, rest] = s.colours(k);
      palette[0] = rest;
      palette[1] = area;
    }
    const FlashCounts c = analyser.add(Picture{indices.data(), &palette, nullptr});
    if (c.mostTransitions() > worst.mostTransitions() ||
        (c.mostTransitions() == worst.mostTransitions() &&
         c.generalShare + c.redShare > worst.generalShare + worst.redShare))
      worst = c;
  }
  return worst;
}

// Alternates between two colours, switching every `every` pictures.
std::function<std::pair<std::uint32_t, std::uint32_t>(int)> alternate(std::uint32_t a,
                                                                      std::uint32_t b,
                                                                      int every = 1,
                                                                      std::uint32_t rest = 0) {
  return [=](int k) {
    return std::pair{(k / every) % 2 == 0 ? a : b, rest ? rest : (k / every) % 2 == 0 ? a : b};
  };
}

struct Case {
  std::string name;
  Sequence sequence;
  int general;  // transitions in the worst second over a quarter of the picture
  int red;
  bool overGoal;
};

TEST(FlashAnalyser, CountsTheKnownAnswersOfMadeUpSequences) {
  // Two colours that trade places every picture.
  const Sequence::Colours inverting = [](int k) {
    return k % 2 ? std::pair{kWhite, kBlack} : std::pair{kBlack, kWhite};
  };
  const std::vector<Case> cases = {
      // Every picture a full reversal: 70 transitions a second, 35 flashes.
      {"70 Hz black and white", {100, 140, alternate(kBlack, kWhite)}, 70, 0, true},
      // Black to white in 2 s, one step of the 8-bit value every few pictures: one transition.
      {"a slow fade",
       {100, 140,
        [](int k) {
          return std::pair{grey(k * 255 / 139), grey(k * 255 / 139)};
        }},
       1,
       0,
       false},
      // A dark red too dim for a general flash (luminance 0.024) is a saturated red: red only.
      {"dim red and black", {100, 140, alternate(rgb(100, 0, 0), kBlack)}, 0, 70, true},
      {"bright red and black", {100, 140, alternate(rgb(255, 0, 0), kBlack)}, 70, 70, true},
      // Blue and black: a change of luminance 0.07 and no red.
      {"blue and black", {100, 140, alternate(rgb(0, 0, 255), kBlack)}, 0, 0, false},
      // Orange is not a saturated red (R / (R + G + B) = 0.79 in linear light), so only its
      // luminance counts.
      {"orange and black", {100, 140, alternate(rgb(255, 140, 0), kBlack)}, 70, 0, true},
      // Both states bright: the darker (0.87) is not below 0.8.
      {"light grey and white", {100, 140, alternate(grey(240), kWhite)}, 0, 0, false},
      // A flicker smaller than 0.1 (grey 80 is luminance 0.08).
      {"black and dark grey", {100, 140, alternate(kBlack, grey(80))}, 0, 0, false},
      // A change of exactly 0.1 counts: this violet is luminance 0.1 to the unit.
      {"black and luminance 0.1", {100, 140, alternate(kBlack, rgb(130, 45, 182))}, 70, 0, true},
      // Just over 0.1 (grey 95 is luminance 0.114).
      {"black and grey 95", {100, 140, alternate(kBlack, grey(95))}, 70, 0, true},
      // The area rule: a tenth of the picture flashing does not count; a third does.
      {"a tenth of the picture", {10, 140, alternate(kBlack, kWhite, 1, grey(128))}, 0, 0, false},
      {"a third of the picture", {33, 140, alternate(kBlack, kWhite, 1, grey(128))}, 70, 0, true},
      // Five transitions a second (a switch every 14 pictures) are two and a half flashes: over
      // the goal of two, within the guidelines' three; four (every 18) are two flashes.
      {"a switch every 14 pictures", {100, 280, alternate(kBlack, kWhite, 14)}, 5, 0, true},
      {"a switch every 18 pictures", {100, 280, alternate(kBlack, kWhite, 18)}, 4, 0, false},
      // A checkerboard of single pixels that inverts is a fine balanced pattern: its light is
      // the mean of its squares, which does not change. Squares of 2x2 pixels are not fine.
      {"an inverting checkerboard of pixels",
       {100, 140, inverting, [](int x, int y) { return std::uint8_t((x + y) % 2); }},
       0,
       0,
       false},
      {"an inverting checkerboard of 2x2 squares",
       {100, 140, inverting, [](int x, int y) { return std::uint8_t((x / 2 + y / 2) % 2); }},
       70,
       0,
       true},
      // Sixteen bands of rows, each switching every 16 pictures: together they are four or five
      // transitions a second over the whole picture; taking turns, no three neighbouring
      // pictures change more than three sixteenths of it, and nothing counts.
      {"bands switching together",
       {100,
        280,
        {},
        [](int, int y) { return std::uint8_t(y * 16 / 200); },
        [](int k, int) { return (k / 16) % 2 ? kWhite : kBlack; }},
       5,
       0,
       true},
      {"bands taking turns",
       {100,
        280,
        {},
        [](int, int y) { return std::uint8_t(y * 16 / 200); },
        [](int k, int i) { return ((k + i) / 16) % 2 ? kWhite : kBlack; }},
       0,
       0,
       false},
      // Ripples smaller than the threshold neither count nor cut a larger change in two: a rise
      // that wobbles back by 0.03 on the way is one transition, the fall after it another.
      {"a wobbling rise",
       {100, 140,
        [](int k) {
          static const int steps[] = {0, 60, 50, 90, 80, 120, 110, 160, 150, 200, 255};
          const int v = k < 11 ? steps[k] : (k < 40 ? 255 : 0);
          return std::pair{grey(v), grey(v)};
        }},
       2,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlashCounts worst = worstSecond(c.sequence);
    EXPECT_EQ(worst.generalTransitions, c.general);
    EXPECT_EQ(worst.redTransitions, c.red);
    EXPECT_EQ(worst.overGoal(), c.overGoal);
  }
}

TEST(FlashAnalyser, TheShareIsThatOfThePixelsThatFlashed) {
  const FlashCounts third = worstSecond({33, 140, alternate(kBlack, kWhite, 1, grey(128))});
  EXPECT_NEAR(third.generalShare, 0.33, 1e-9);
  const FlashCounts whole = worstSecond({100, 140, alternate(kBlack, kWhite)});
  EXPECT_DOUBLE_EQ(whole.generalShare, 1.0);
  EXPECT_EQ(whole.pixelsInTransition, display::kPictureBytes);
}

// Cells of other sizes, some of them cut short at the picture's right or bottom edge (3 does not
// divide 320 or 200): an area of whole rows that flashes counts by its own pixels, whichever cells
// it fills, and the cells cut short count by the pixels they have.
TEST(FlashAnalyser, CellsOfAnySizeCountByTheirPixels) {
  constexpr int kRows = 54;  // 27% of the picture: whole cells of 1, 2 or 3 rows
  constexpr std::uint32_t kArea = kRows * display::kWidth;
  std::vector<std::uint8_t> indices(display::kPictureBytes, 0);
  std::fill_n(indices.begin(), kArea, 1);
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {3, 3}, {3, 2}, {2, 3}, {1, 3}}) {
    FlashAnalyser analyser(w, h);
    Palette palette{};
    FlashCounts last;
    for (int k = 0; k < 12; ++k) {
      palette[1] = k % 2 ? kWhite : kBlack;
      last = analyser.add(Picture{indices.data(), &palette, nullptr});
      if (k > 0) {
        ASSERT_EQ(last.pixelsInTransition, kArea) << w << "x" << h << ", picture " << k;
      }
      if (k > 1) {
        ASSERT_EQ(last.pixelsTurningBack, kArea) << w << "x" << h << ", picture " << k;
      }
    }
    EXPECT_EQ(last.generalTransitions, 11) << w << "x" << h;
    EXPECT_EQ(bitsOf(last.generalShare),
              bitsOf(static_cast<double>(kArea) / display::kPictureBytes))
        << w << "x" << h << ": " << last.generalShare;
  }
}

// Light that turns back at a picture, by any amount: the most of the picture that did at a
// picture of the sequence, and whether any of it is a flash.
TEST(FlashAnalyser, TellsOfLightTurningBackBelowTheThresholdOfAFlash) {
  struct TurnCase {
    std::string name;
    int sharePercent;
    std::function<std::uint32_t(int)> area;  // the colour of the area at picture k
    std::uint32_t turning;                   // the most pixels turning back at one picture
  };
  const std::uint32_t sixty = display::kPictureBytes * 60 / 100;
  const TurnCase cases[] = {
      {"dark grey and black every picture", 60, [](int k) { return k % 2 ? grey(40) : kBlack; },
       sixty},
      {"a fade of greys alternating with black", 100,
       [](int k) { return k % 2 ? grey(k / 2) : kBlack; }, display::kPictureBytes},
      {"dark grey and black every other picture", 60,
       [](int k) { return (k / 2) % 2 ? grey(40) : kBlack; }, 0},
      {"a slow fade", 100, [](int k) { return grey(k / 2); }, 0},
      {"still", 100, [](int) { return grey(90); }, 0},
  };
  for (const TurnCase& t : cases) {
    std::vector<std::uint8_t> indices(display::kPictureBytes, 0);
    std::fill_n(indices.begin(), display::kPictureBytes * std::size_t(t.sharePercent) / 100, 1);
    FlashAnalyser analyser;
    Palette palette{};
    std::uint32_t most = 0;
    int transitions = 0;
    for (int k = 0; k < 140; ++k) {
      palette[1] = t.area(k);
      const FlashCounts c = analyser.add(Picture{indices.data(), &palette, nullptr});
      most = std::max(most, c.pixelsTurningBack);
      transitions = std::max(transitions, c.mostTransitions());
    }
    EXPECT_EQ(most, t.turning) << t.name;
    EXPECT_EQ(transitions, 0) << t.name;
  }
}

TEST(FlashAnalyser, ASecondIsSeventyPictures) {
  // One reversal every picture for 69 pictures, then still: the second that ends with the last
  // reversal holds all 68 of them (the first picture has nothing before it); 70 pictures later
  // none is left.
  FlashAnalyser analyser;
  std::vector<std::uint8_t> indices(display::kPictureBytes, 0);
  Palette palette{};
  std::vector<int> counts;
  for (int k = 0; k < 200; ++k) {
    palette[0] = k < 69 && k % 2 == 1 ? kWhite : kBlack;
    counts.push_back(analyser.add(Picture{indices.data(), &palette, nullptr}).generalTransitions);
  }
  EXPECT_EQ(counts[68], 68);
  EXPECT_EQ(counts[70], 68);
  EXPECT_EQ(counts[71], 67);  // the transition at picture 1 has left the second
  EXPECT_EQ(counts[137], 1);
  EXPECT_EQ(counts[138], 0);
}

TEST(FlashAnalyser, RgbAndIndexedPicturesOfTheSameColoursCountAlike) {
  FlashAnalyser indexed, direct;
  std::vector<std::uint8_t> indices(display::kPictureBytes);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 3);
  for (int k = 0; k < 100; ++k) {
    Palette palette{};
    palette[0] = k % 2 ? kWhite : kBlack;
    palette[1] = k % 3 ? rgb(255, 0, 0) : kBlack;
    palette[2] = grey(k);
    RgbPicture rgbPicture{};
    for (std::size_t i = 0; i < indices.size(); ++i) rgbPicture[i] = palette[indices[i]];
    const FlashCounts a = indexed.add(Picture{indices.data(), &palette, nullptr});
    const FlashCounts b = direct.add(Picture{nullptr, nullptr, &rgbPicture});
    ASSERT_EQ(a.generalTransitions, b.generalTransitions) << k;
    ASSERT_EQ(a.redTransitions, b.redTransitions) << k;
    ASSERT_EQ(a.pixelsInTransition, b.pixelsInTransition) << k;
  }
}

// Every count of every picture of the show, read from the record store as the window and the page
// read it (each picture with its changes from the one before, which the analyser uses to skip
// what did not change), folded into digests (FNV-1a over every field, the shares by their bits)
// at a few pictures along the way, and the counts' totals. The values were made by the analyser
// before its loop over the cells of a picture was made faster, and must never change: a
// difference in any field of any picture changes the digests from the stretch it is in onwards.
TEST(FlashAnalyser, TheWholeShowFromTheStoreCountsAsItAlwaysHas) {
  records::Store store;
  records::fillStore(store, testing_support::repoDataFiles());
  struct Totals {
    std::uint64_t general = 0, red = 0, inTransition = 0, turningBack = 0;
    double generalShare = 0, redShare = 0;
  } totals;
  std::uint64_t digest = 0xcbf29ce484222325ULL;
  auto mix = [&digest](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      digest ^= (v >> (8 * i)) & 0xFF;
      digest *= 0x100000001b3ULL;
    }
  };
  std::vector<std::uint64_t> digests;  // after pictures 500, 1000, ... and after the last
  FlashAnalyser analyser;
  storePictures(store)([&](const Picture& p) {
    const FlashCounts c = analyser.add(p);
    mix(static_cast<std::uint64_t>(c.generalTransitions));
    mix(static_cast<std::uint64_t>(c.redTransitions));
    mix(bitsOf(c.generalShare));
    mix(bitsOf(c.redShare));
    mix(c.pixelsInTransition);
    mix(c.pixelsTurningBack);
    totals.general += static_cast<std::uint64_t>(c.generalTransitions);
    totals.red += static_cast<std::uint64_t>(c.redTransitions);
    totals.generalShare += c.generalShare;
    totals.redShare += c.redShare;
    totals.inTransition += c.pixelsInTransition;
    totals.turningBack += c.pixelsTurningBack;
    if (analyser.pictures() % 500 == 0 || analyser.pictures() == show::kShowRecords)
      digests.push_back(digest);
    return true;
  });
  ASSERT_EQ(analyser.pictures(), show::kShowRecords);
  std::string made;
  for (const std::uint64_t d : digests) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx ", static_cast<unsigned long long>(d));
    made += hex;
  }
  EXPECT_EQ(made,
            "6dd526e8880095ad 8c1e641d9c7c7c32 9e9647f8b40ab150 813494c41d5f2048 fbe055b142c7874e "
            "c3b3936459c82ece ab235ecfab3148ac a8a191d0315a85f7 897b71b2401d7bb3 ");
  EXPECT_EQ(totals.general, 29541U);
  EXPECT_EQ(totals.red, 140U);
  EXPECT_EQ(totals.inTransition, 31957916U);
  EXPECT_EQ(totals.turningBack, 36847260U);
  EXPECT_EQ(bitsOf(totals.generalShare), 4648522422130116194U) << totals.generalShare;
  EXPECT_EQ(bitsOf(totals.redShare), 4635514177027712227U) << totals.redShare;
}

// A sequence of indexed pictures as the record store hands them on: colour indices and the 6-bit
// colour table (0..63 a component) of picture k.
struct Frames {
  std::string name;
  int pictures;
  std::function<void(int k, std::vector<std::uint8_t>& indices,
                     std::array<std::uint8_t, display::kDacBytes>& dac)>
      make;
};

bool sameCounts(const FlashCounts& a, const FlashCounts& b) {
  return a.generalTransitions == b.generalTransitions && a.redTransitions == b.redTransitions &&
         bitsOf(a.generalShare) == bitsOf(b.generalShare) &&
         bitsOf(a.redShare) == bitsOf(b.redShare) && a.pixelsInTransition == b.pixelsInTransition &&
         a.pixelsTurningBack == b.pixelsTurningBack;
}

// The counts of every picture three ways: with each picture's changes from the one before (which
// let the analyser pass over cells as they were), without them, and as pixels of RGB colours
// (every cell measured, a pixel at a time); all three must agree in every field.
std::vector<FlashCounts> countedThreeWays(const Frames& f) {
  FlashAnalyser hinted, plain, direct;
  std::vector<std::uint8_t> indices(display::kPictureBytes, 0), before(display::kPictureBytes, 0);
  std::array<std::uint8_t, display::kDacBytes> dac{}, dacBefore{};
  std::vector<std::uint8_t> indicesXor(display::kPictureBytes);
  std::array<std::uint8_t, display::kDacBytes> dacXor{};
  std::vector<FlashCounts> counts;
  for (int k = 0; k < f.pictures; ++k) {
    f.make(k, indices, dac);
    const Palette palette = paletteOf(dac);
    Picture p{indices.data(), &palette, nullptr};
    const FlashCounts b = plain.add(p);
    RgbPicture rgbPicture{};
    writeRgb(p, rgbPicture);
    const FlashCounts c = direct.add(Picture{nullptr, nullptr, &rgbPicture});
    if (k > 0) {
      for (std::size_t i = 0; i < indices.size(); ++i) indicesXor[i] = indices[i] ^ before[i];
      for (std::size_t i = 0; i < dac.size(); ++i) dacXor[i] = dac[i] ^ dacBefore[i];
      p.indicesXorBefore = indicesXor.data();
      p.dacXorBefore = dacXor.data();
    }
    const FlashCounts a = hinted.add(p);
    EXPECT_TRUE(sameCounts(a, b) && sameCounts(a, c))
        << f.name << ", picture " << k << ": general " << a.generalTransitions << "/"
        << b.generalTransitions << "/" << c.generalTransitions << ", red " << a.redTransitions
        << "/" << b.redTransitions << "/" << c.redTransitions << ", in transition "
        << a.pixelsInTransition << "/" << b.pixelsInTransition << "/" << c.pixelsInTransition
        << ", turning back " << a.pixelsTurningBack << "/" << b.pixelsTurningBack << "/"
        << c.pixelsTurningBack << " (with changes, without, RGB)";
    counts.push_back(a);
    before = indices;
    dacBefore = dac;
  }
  return counts;
}

void setDac(std::array<std::uint8_t, display::kDacBytes>& dac, int e, int r, int g, int b) {
  dac[std::size_t(3 * e)] = std::uint8_t(r);
  dac[std::size_t(3 * e + 1)] = std::uint8_t(g);
  dac[std::size_t(3 * e + 2)] = std::uint8_t(b);
}

// The cells on the edge of where the analyser passes over cells as they were, or measures four
// at a time, or follows a plot without branches: the counts are those of every cell measured.
TEST(FlashAnalyser, PassingOverCellsAsTheyWereCountsAsMeasuringThemAll) {
  const Frames frames[] = {
      // The red quantity 0 at one end (black, then grey: no red) and a saturated red at the other.
      {"red and black, red and grey", 140,
       [](int k, auto& indices, auto& dac) {
         for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i < 32000 ? 1 : 2;
         setDac(dac, 1, k % 2 ? 63 : 0, 0, 0);
         setDac(dac, 2, k % 2 ? 63 : 40, k % 2 ? 0 : 40, k % 2 ? 0 : 40);
       }},
      // Colours that change with no index changing, some of them to the same light.
      {"a colour table cycling", 140,
       [](int k, auto& indices, auto& dac) {
         for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = std::uint8_t(i / 320 % 8);
         for (int e = 0; e < 8; ++e) {
           const int v = (e + k) % 8 < 4 ? 63 : 0;
           setDac(dac, e, v, e == 3 ? 63 : v, v);
         }
       }},
      // Indices that change with no colour changing: two entries of the same colour swapped.
      {"same colours, other indices", 100,
       [](int k, auto& indices, auto& dac) {
         for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = (i + k) % 2 ? 5 : 6;
         setDac(dac, 5, 63, 63, 63);
         setDac(dac, 6, 63, 63, 63);
       }},
      // Single pixels of the lower rows of cells change, a few groups of four cells apart, and
      // change back: the cells measured with them are as they were, and the groups between them
      // are passed over.
      {"single pixels", 140,
       [](int k, auto& indices, auto& dac) {
         std::fill(indices.begin(), indices.end(), 0);
         setDac(dac, 1, 63, 63, 63);
         for (int y = 1; y < display::kHeight; y += 2)
           for (int x = (2 * k + y) % 24; x < display::kWidth; x += 24)
             indices[std::size_t(y * display::kWidth + x)] = k % 3 ? 1 : 0;
       }},
      // The whole picture turning at the first pictures, then a quarter of it at the 70th and
      // the 71st, as the second leaves the first transitions.
      {"the first pictures and a second's edge", 150,
       [](int k, auto& indices, auto& dac) {
         for (std::size_t i = 0; i < indices.size(); ++i)
           indices[i] = k >= 70 && k < 72 && i < 16000 ? 2 : 1;
         setDac(dac, 1, k < 3 && k % 2 ? 63 : 0, k < 3 && k % 2 ? 63 : 0, k < 3 && k % 2 ? 63 : 0);
         setDac(dac, 2, 63, 63, 63);
       }},
      // Fades up and down by small steps that turn only after 0.1, with a flicker on top.
      {"fades with a flicker", 280,
       [](int k, auto& indices, auto& dac) {
         for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = std::uint8_t(i % 7);
         for (int e = 0; e < 7; ++e) {
           const int v = std::abs((k * (e + 1)) % 126 - 63);
           setDac(dac, e, v, std::max(0, v - 2 * e), k % 5 == 0 ? 63 - v : v / 2);
         }
       }},
  };
  for (const Frames& f : frames) countedThreeWays(f);
}

// Transitions count together when their cells cover a quarter of the picture within 3 pictures:
// two areas of a sixth each, the second going the same way 2 pictures after the first, count;
// 3 pictures after, they do not.
TEST(FlashAnalyser, TransitionsThreePicturesApartDoNotCountTogether) {
  for (const int apart : {0, 1, 2, 3, 4}) {
    const Frames f{"two sixths " + std::to_string(apart) + " pictures apart", 140,
                   [apart](int k, auto& indices, auto& dac) {
                     for (std::size_t i = 0; i < indices.size(); ++i)
                       indices[i] = i < 10680 ? 1 : i < 21360 ? 2 : 0;
                     // Each area white for 10 pictures out of 20, the second `apart` later.
                     const int a = (k % 20) < 10 ? 63 : 0;
                     const int b = ((k + 20 - apart) % 20) < 10 ? 63 : 0;
                     setDac(dac, 1, a, a, a);
                     setDac(dac, 2, b, b, b);
                   }};
    const std::vector<FlashCounts> counts = countedThreeWays(f);
    int most = 0;
    for (const FlashCounts& c : counts) most = std::max(most, c.generalTransitions);
    // Together: 7 transitions a second (a switch every 10 pictures); apart: none count.
    EXPECT_EQ(most, apart < 3 ? 7 : 0) << f.name;
  }
}

TEST(Light, TheTablesFollowTheSrgbCurve) {
  for (int v = 0; v < 256; ++v) {
    const double s = v / 255.0;
    const double linear = s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    ASSERT_NEAR(kLinearLight[std::size_t(v)], linear * kLightOne, 0.5 + 1e-6) << v;
    if (v > 0) {
      ASSERT_LT(kLinearLight[std::size_t(v - 1)], kLinearLight[std::size_t(v)]) << v;
    }
    ASSERT_EQ(srgbOfLinear(kLinearLight[std::size_t(v)]), v);
  }
  EXPECT_EQ(kLinearLight[0], 0U);
  EXPECT_EQ(kLinearLight[255], kLightOne);
  EXPECT_NEAR(relativeLuminance(kWhite), kLightOne, 1);
  // Between two neighbours, the nearer one.
  EXPECT_EQ(srgbOfLinear((kLinearLight[100] + kLinearLight[101]) / 2 - 1), 100);
  EXPECT_EQ(srgbOfLinear((kLinearLight[100] + kLinearLight[101]) / 2 + 1), 101);
}

TEST(Light, SaturatedRedIsFourFifthsOfTheLightOrMore) {
  struct RedCase {
    std::uint32_t colour;
    bool saturated;
  };
  for (const RedCase& c : std::vector<RedCase>{{rgb(255, 0, 0), true},
                                               {rgb(40, 0, 0), true},
                                               {rgb(255, 140, 0), false},
                                               {rgb(255, 90, 90), true},
                                               {rgb(255, 110, 110), false},
                                               {kBlack, false},
                                               {kWhite, false}}) {
    EXPECT_EQ(rednessOf(c.colour).saturated, c.saturated) << std::hex << c.colour;
  }
  EXPECT_EQ(rednessOf(rgb(255, 0, 0)).amount, kLightOne);
  EXPECT_EQ(rednessOf(kWhite).amount, 0U);
}

}  // namespace
}  // namespace present
