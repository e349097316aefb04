// The reduced-flashing filter on made-up sequences and on the show: it touches only the stretches
// that flash, leaves every other picture exactly as it was, keeps still pixels still, and what it
// shows passes the flash analyser.
#include "host/present/reduced_flashing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "host/present/flash_analyser.hpp"
#include "host/present/light.hpp"
#include "host/present/pipeline.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"
#include "show/timeline.hpp"
#include "tests/support/show_run.hpp"

namespace present {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000U;
constexpr std::uint32_t kWhite = 0xFFFFFFFFU;
constexpr std::uint32_t kName = 0xFF0000AAU;  // a still dark blue, as the title's name

constexpr std::uint32_t grey(int v) {
  return 0xFF000000U | (std::uint32_t(v) << 16) | (std::uint32_t(v) << 8) | std::uint32_t(v);
}

// A made-up sequence: each record is a picture of indices and its colours.
struct Frames {
  std::vector<std::shared_ptr<std::vector<std::uint8_t>>> indices;
  std::vector<Palette> palettes;

  std::size_t size() const { return palettes.size(); }
  Picture picture(std::size_t k) const {
    return Picture{indices[k]->data(), &palettes[k], nullptr};
  }
  PictureSource source() const {
    return [this](const PictureVisitor& visit) {
      for (std::size_t k = 0; k < size(); ++k)
        if (!visit(picture(k))) return;
    };
  }
};

// Index 0 is the background, 1 a still mark in the top rows, 2 the share of the picture from
// the middle on that `pattern` may move (bars that swap places with index 0 when it says so).
struct Scene {
  int records = 0;
  // Colours of the background and of area 2 at record k.
  std::function<std::pair<std::uint32_t, std::uint32_t>(int)> colours;
  std::function<bool(int)> swapped = [](int) { return false; };
};

Frames make(const Scene& s) {
  auto still = std::make_shared<std::vector<std::uint8_t>>(display::kPictureBytes, 0);
  auto moved = std::make_shared<std::vector<std::uint8_t>>(display::kPictureBytes, 0);
  for (std::size_t p = 0; p < display::kPictureBytes; ++p) {
    const std::size_t x = p % 320;
    const std::size_t y = p / 320;
    if (y < 10 && x < 100) {
      (*still)[p] = (*moved)[p] = 1;
    } else if (y >= 100) {
      (*still)[p] = (x / 20) % 2 == 0 ? 2 : 0;
      (*moved)[p] = (x / 20) % 2 == 0 ? 0 : 2;
    }
  }
  Frames f;
  for (int k = 0; k < s.records; ++k) {
    Palette p{};
    const auto [background, area] = s.colours(k);
    p[0] = background;
    p[1] = kName;
    p[2] = area;
    f.palettes.push_back(p);
    f.indices.push_back(s.swapped(k) ? moved : still);
  }
  return f;
}

// Both streams of a sequence, analysed.
struct Streams {
  std::vector<FlashCounts> full, reduced;
  std::vector<bool> same;  // record k looks the same in both
  std::vector<bool> nameKept;
};

Streams play(const Frames& frames, const std::shared_ptr<const FlashPlan>& plan) {
  Streams out;
  FlashAnalyser full, reduced;
  ReducedFlashing filter(plan);
  RgbPicture picture{};
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const Picture original = frames.picture(k);
    writeRgb(original, picture);
    filter.apply(static_cast<std::uint32_t>(k), picture);
    out.full.push_back(full.add(original));
    out.reduced.push_back(reduced.add(Picture{nullptr, nullptr, &picture}));
    bool same = true;
    for (std::size_t p = 0; p < display::kPictureBytes && same; ++p)
      same = picture[p] == original.at(static_cast<int>(p % 320), static_cast<int>(p / 320));
    out.same.push_back(same);
    out.nameKept.push_back(picture[0] == kName && picture[9 * 320 + 99] == kName);
  }
  return out;
}

bool anyOverGoal(const std::vector<FlashCounts>& counts) {
  return std::any_of(counts.begin(), counts.end(),
                     [](const FlashCounts& c) { return c.overGoal(); });
}

std::pair<std::uint32_t, std::uint32_t> pairOf(std::uint32_t a, std::uint32_t b) {
  return {a, b};
}

struct Case {
  std::string name;
  Scene scene;
  std::size_t stretches;
};

TEST(ReducedFlashing, TouchesOnlyWhatFlashesAndWhatItShowsPasses) {
  // Strobes between records 140 and 350 (3 s) of a 7 s sequence, quiet grey around them.
  auto strobe = [](int from, int to, std::uint32_t a, std::uint32_t b) {
    return [=](int k) {
      const std::uint32_t c = k >= from && k < to ? (k % 2 ? a : b) : grey(60);
      return pairOf(c, c);
    };
  };
  // Two black and white strobes of a second each, from records `first` and `second`.
  auto twoStrobes = [](int first, int second) {
    return [=](int k) {
      const bool on = (k >= first && k < first + 70) || (k >= second && k < second + 70);
      const std::uint32_t c = on ? (k % 2 ? kWhite : kBlack) : grey(60);
      return pairOf(c, c);
    };
  };
  const std::vector<Case> cases = {
      {"a black and white strobe", {490, strobe(140, 350, kBlack, kWhite)}, 1},
      {"a red strobe", {490, strobe(140, 350, kBlack, 0xFFFF0000U)}, 1},
      {"two strobes three seconds apart", {700, twoStrobes(70, 350)}, 2},
      {"two strobes half a second apart", {490, twoStrobes(70, 175)}, 1},
      // Bars that swap places every picture over the lower half: the pixels flash, the colours
      // stay; the indices change, so the mean is taken pixel by pixel.
      {"moving bars",
       {420, [](int) { return pairOf(kBlack, kWhite); },
        [](int k) { return k >= 140 && k < 280 && k % 2 == 1; }},
       1},
      // Nothing that counts: a slow fade, a flicker below the threshold, a flash on a tenth.
      {"a slow fade",
       {420, [](int k) { return pairOf(grey(k * 255 / 419), grey(k * 255 / 419)); }},
       0},
      {"a faint flicker",
       {420, [](int k) { return pairOf(grey(k % 2 ? 70 : 0), grey(k % 2 ? 70 : 0)); }},
       0},
      {"a strobe slower than two flashes a second",
       {420,
        [](int k) {
          return pairOf((k / 18) % 2 ? kWhite : kBlack, (k / 18) % 2 ? kWhite : kBlack);
        }},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Frames frames = make(c.scene);
    const auto plan = FlashPlan::of(frames.source());
    EXPECT_EQ(plan->records(), frames.size());
    ASSERT_EQ(plan->stretches().size(), c.stretches);
    const Streams s = play(frames, plan);
    EXPECT_EQ(anyOverGoal(s.full), c.stretches > 0);
    EXPECT_FALSE(anyOverGoal(s.reduced));
    for (std::size_t k = 0; k < frames.size(); ++k) {
      if (!plan->touches(static_cast<std::uint32_t>(k))) {
        ASSERT_TRUE(s.same[k]) << "record " << k << " is outside the stretches but changed";
      }
      ASSERT_TRUE(s.nameKept[k]) << "the still mark changed at record " << k;
    }
    // The same plan made in two halves (the stretches counted, then each stretch's records
    // played on their own, as the page does from its record store) reduces every record alike.
    const auto halves =
        FlashPlan::of(FlashPlan::stretchesOf(frames.source()),
                      [&](std::uint32_t first, std::uint32_t end, const PictureVisitor& visit) {
                        for (std::uint32_t k = first; k < end; ++k)
                          if (!visit(frames.picture(k))) return;
                      });
    EXPECT_EQ(halves->records(), plan->records());
    ASSERT_EQ(halves->stretches().size(), plan->stretches().size());
    ReducedFlashing whole(plan), fromHalves(halves);
    for (std::uint32_t k = 0; k < frames.size(); ++k) {
      ASSERT_EQ(halves->touches(k), plan->touches(k)) << "record " << k;
      if (!plan->touches(k)) continue;
      RgbPicture a{}, b{};
      writeRgb(frames.picture(k), a);
      b = a;
      whole.apply(k, a);
      fromHalves.apply(k, b);
      ASSERT_EQ(a, b) << "record " << k << " is reduced otherwise by the plan made in halves";
    }
  }
}

TEST(ReducedFlashing, AStrobeBecomesASteadyGreyOfHalfTheLight) {
  Scene scene{490, [](int k) {
                const std::uint32_t c = k >= 140 && k < 350 ? (k % 2 ? kWhite : kBlack) : grey(60);
                return pairOf(c, c);
              }};
  const Frames frames = make(scene);
  const auto plan = FlashPlan::of(frames.source());
  ASSERT_EQ(plan->stretches().size(), 1u);
  // The strobe's transitions are at records 141 to 350; the stretch reaches 15 records further.
  EXPECT_EQ(plan->stretches()[0].first, 141u - FlashPlan::kReach);
  EXPECT_EQ(plan->stretches()[0].end, 351u + FlashPlan::kReach);
  ReducedFlashing filter(plan);
  const std::uint8_t half = srgbOfLinear(kLightOne / 2);
  EXPECT_EQ(half, 188);
  for (std::uint32_t k = 160; k < 330; ++k) {
    RgbPicture picture{};
    writeRgb(frames.picture(k), picture);
    filter.apply(k, picture);
    ASSERT_EQ(picture[320 * 150], grey(half)) << k;
  }
}

TEST(ReducedFlashing, ARecordLooksTheSameWhateverCameBefore) {
  Scene scene{420,
              [](int k) {
                const std::uint32_t c = k >= 100 && k < 300 ? (k % 2 ? kWhite : kBlack) : grey(60);
                return pairOf(c, kBlack);
              },
              [](int k) { return k >= 100 && k < 300 && k % 3 == 0; }};
  const Frames frames = make(scene);
  const auto plan = FlashPlan::of(frames.source());
  auto reducedAt = [&](ReducedFlashing& filter, std::uint32_t k) {
    RgbPicture picture{};
    writeRgb(frames.picture(k), picture);
    filter.apply(k, picture);
    return picture;
  };
  // The records around the start of the stretch, shown in order, then shuffled.
  ASSERT_EQ(plan->stretches().size(), 1u);
  const std::uint32_t from = plan->stretches()[0].first - 5;
  std::vector<std::uint32_t> order(60);
  std::iota(order.begin(), order.end(), from);
  ReducedFlashing inOrder(plan);
  std::vector<RgbPicture> expected;
  for (std::uint32_t k : order) expected.push_back(reducedAt(inOrder, k));
  std::shuffle(order.begin(), order.end(), std::mt19937(12));
  ReducedFlashing jumping(plan);
  for (std::uint32_t k : order) ASSERT_EQ(reducedAt(jumping, k), expected[k - from]) << k;
}

// The show in both modes, through the presentation pipeline as every host has it.
struct ShowStreams {
  std::shared_ptr<const FlashPlan> plan;
  std::vector<FlashCounts> full, reduced;
  std::vector<bool> same;
  std::vector<std::uint32_t> nameColour;       // the name's first ink pixel, reduced
  std::vector<std::uint32_t> backgroundLight;  // pixel (0, 0) in reduced mode, luminance
  // By record, the pixels whose light turns back at it (the change into it and the change out of
  // it both there and of opposite directions), as made and reduced: the whole picture alternating
  // turns nearly every pixel back at every record.
  std::vector<std::uint32_t> turningFull, turningReduced;
};

// Follows the relative luminance of every pixel of a stream and counts, for each record but the
// first and the last, the pixels whose light turns back at it.
class TurningPixels {
 public:
  void add(const Picture& p, std::vector<std::uint32_t>& turning) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < display::kPictureBytes; ++i) {
      const std::uint32_t y =
          relativeLuminance(p.at(static_cast<int>(i % 320), static_cast<int>(i / 320)));
      const std::int8_t d = y > light_[i] ? 1 : y < light_[i] ? -1 : 0;
      if (d != 0 && d == -direction_[i]) ++n;
      direction_[i] = d;
      light_[i] = y;
    }
    if (pictures_ >= 2) turning.push_back(n);  // at the record before this one
    if (pictures_ == 0) turning.push_back(0);  // the first record has no change into it
    ++pictures_;
  }
  void end(std::vector<std::uint32_t>& turning) const {
    if (pictures_ >= 2) turning.push_back(0);  // nor the last one a change out of it
  }

 private:
  std::vector<std::uint32_t> light_ = std::vector<std::uint32_t>(display::kPictureBytes, 0);
  std::vector<std::int8_t> direction_ = std::vector<std::int8_t>(display::kPictureBytes, 0);
  std::uint32_t pictures_ = 0;
};

const ShowStreams& showStreams() {
  static const ShowStreams streams = [] {
    ShowStreams s;
    const assets::DataFiles files = testing_support::repoDataFiles();
    s.plan = FlashPlan::of(showPictures(files));
    ReducedFlashing filter(s.plan);
    Pipeline fullPipeline, reducedPipeline;
    reducedPipeline.addFilter(filter);
    FlashAnalyser full, reduced;
    TurningPixels turningFull, turningReduced;
    std::uint32_t record = 0;
    std::size_t nameInk = display::kPictureBytes;
    show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
      const Picture& f = fullPipeline.prepare(view, record);
      const Picture& r = reducedPipeline.prepare(view, record);
      s.full.push_back(full.add(f));
      s.reduced.push_back(reduced.add(r));
      turningFull.add(f, s.turningFull);
      turningReduced.add(r, s.turningReduced);
      bool same = true;
      for (int y = 0; y < display::kHeight && same; ++y)
        for (int x = 0; x < display::kWidth && same; ++x) same = f.at(x, y) == r.at(x, y);
      s.same.push_back(same);
      if (record == 0)
        nameInk = static_cast<std::size_t>(std::find(view.picture.begin(), view.picture.end(), 1) -
                                           view.picture.begin());
      s.nameColour.push_back(
          nameInk < display::kPictureBytes
              ? r.at(static_cast<int>(nameInk % 320), static_cast<int>(nameInk / 320))
              : 0);
      s.backgroundLight.push_back(relativeLuminance(r.at(0, 0)));
      ++record;
    });
    turningFull.end(s.turningFull);
    turningReduced.end(s.turningReduced);
    return s;
  }();
  return streams;
}

TEST(ShowFlashing, AsMadeTheShowFlashesInTheTitleCardAndNowhereElse) {
  const ShowStreams& s = showStreams();
  const show::Step& title = *show::sceneByKey("title");
  std::uint32_t over = 0;
  for (std::uint32_t t = 0; t < s.full.size(); ++t) {
    if (!s.full[t].overGoal()) continue;
    ++over;
    // The second that ends at t must hold records of the title card.
    ASSERT_LT(t, title.endRecord() + kFlashWindowPictures - 1) << "a flash outside the title card";
  }
  EXPECT_GT(over, 5 * kFlashWindowPictures);
  // The strobe: a full reversal at every picture over the whole picture but the name.
  const std::uint32_t strobe = title.firstRecord + 260;
  EXPECT_EQ(s.full[strobe].generalTransitions, 70);
  EXPECT_GT(s.full[strobe].generalShare, 0.98);
}

TEST(ShowFlashing, ReducedTheWholeShowPassesAndOnlyTheTitleCardIsTouched) {
  const ShowStreams& s = showStreams();
  const show::Step& title = *show::sceneByKey("title");
  for (std::uint32_t t = 0; t < s.reduced.size(); ++t)
    ASSERT_FALSE(s.reduced[t].overGoal())
        << "reduced, the second that ends at record " << t << " has "
        << s.reduced[t].mostTransitions() << " transitions";
  ASSERT_EQ(s.plan->stretches().size(), 1u);
  const FlashPlan::Stretch touched = s.plan->stretches()[0];
  EXPECT_GE(touched.first, title.firstRecord);
  EXPECT_LE(touched.end, title.endRecord());
  for (std::uint32_t r = 0; r < s.same.size(); ++r)
    if (!s.plan->touches(r)) {
      ASSERT_TRUE(s.same[r]) << "record " << r << " changed";
    }
  std::printf("reduced flashing changes records %u to %u of %u (%.2f s of %.2f s)\n", touched.first,
              touched.end - 1, show::kShowRecords,
              double(touched.end - touched.first) / show::kRetracesPerSecond,
              double(show::kShowRecords) / show::kRetracesPerSecond);
}

TEST(ShowFlashing, ReducedTheTitleCardStillFadesInHoldsAndFadesOut) {
  const ShowStreams& s = showStreams();
  const show::Step& title = *show::sceneByKey("title");
  // The name keeps its dark blue on every picture.
  for (std::uint32_t r = title.firstRecord; r < title.endRecord(); ++r)
    ASSERT_EQ(s.nameColour[r], 0xFF0000AAU) << r;
  // Where the filter takes over, the background rises without a step back to the end of the
  // fade-in (record 127), holds through the strobe within a small ripple, and falls without a
  // step back through the fade-out (from record 385) until the filter hands over again. Outside,
  // the show's own flicker stays below the threshold of a flash.
  const std::vector<std::uint32_t>& light = s.backgroundLight;
  const FlashPlan::Stretch touched = s.plan->stretches().at(0);
  for (std::uint32_t r = touched.first + 1; r < title.firstRecord + 128; ++r)
    ASSERT_GE(light[r], light[r - 1]) << r;
  for (std::uint32_t r = title.firstRecord + 386; r < touched.end; ++r)
    ASSERT_LE(light[r], light[r - 1]) << r;
  for (std::uint32_t r = title.firstRecord; r < title.endRecord(); ++r)
    if (!s.plan->touches(r)) {
      ASSERT_LT(light[r], kGeneralChange) << r;
    }
  const auto [low, high] = std::minmax_element(light.begin() + title.firstRecord + 150,
                                               light.begin() + title.firstRecord + 370);
  EXPECT_GT(*low, kLightOne * 45 / 100);
  EXPECT_LT(*high - *low, kGeneralChange / 4);
}

// As made, the whole title card alternates: from its second record to its last nearly every
// pixel's light turns back at every record, in the fades under the threshold of a flash. Reduced,
// no record of it turns most of the picture back, and every record outside it is as made.
TEST(ShowFlashing, ReducedNoRecordOfTheTitleCardAlternatesAndNothingElseChanges) {
  const ShowStreams& s = showStreams();
  const show::Step& title = *show::sceneByKey("title");
  ASSERT_EQ(s.turningFull.size(), s.same.size());
  ASSERT_EQ(s.turningReduced.size(), s.turningFull.size());
  constexpr std::uint32_t kMost = display::kPictureBytes / 2;
  std::uint32_t alternating = 0;
  for (std::uint32_t r = title.firstRecord; r < title.endRecord(); ++r)
    if (s.turningFull[r] > kMost) ++alternating;
  EXPECT_GT(alternating, title.lengthRecords * 9 / 10) << "the measure misses the alternation";
  std::vector<std::uint32_t> stillAlternating;
  for (std::uint32_t r = title.firstRecord; r < title.endRecord(); ++r)
    if (s.turningReduced[r] > kMost) stillAlternating.push_back(r);
  EXPECT_TRUE(stillAlternating.empty())
      << "reduced, " << stillAlternating.size() << " records of the title card turn most of the"
      << " picture back, from record " << stillAlternating.front() << " to "
      << stillAlternating.back();
  for (std::uint32_t r = 0; r < s.same.size(); ++r)
    if (!title.contains(r)) {
      ASSERT_TRUE(s.same[r]) << "reduced, record " << r << " outside the title card changed";
    }
}

// The stretches settled while the count goes on (FlashPlan::settledOf, what the page shows reduced
// flashing from before its worker has counted every record) against the stretches of the whole
// count: after every record counted, each settled stretch is one of the whole count's, no stretch
// of the whole count touches a record before the settled end that the settled ones do not, the
// settled end never goes back, and with every record counted the stretches are all settled.
void expectSettledAsTheWhole(const std::vector<FlashCounts>& counts, const std::string& what) {
  const auto records = static_cast<std::uint32_t>(counts.size());
  const std::vector<FlashPlan::Stretch> whole = FlashPlan::stretchesOf(counts).stretches;
  std::uint32_t endBefore = 0;
  for (std::uint32_t n = 0; n <= records; ++n) {
    const std::vector<FlashCounts> first(counts.begin(), counts.begin() + n);
    const FlashPlan::Settled settled = FlashPlan::settledOf(first, records);
    ASSERT_EQ(settled.stretches.records, records);
    ASSERT_GE(settled.end, endBefore) << what << ", " << n << " records counted";
    ASSERT_LE(settled.end, std::max(n, endBefore)) << what << ", " << n << " records counted";
    endBefore = settled.end;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected, got;
    for (const FlashPlan::Stretch& w : whole)
      if (w.first < settled.end) expected.emplace_back(w.first, w.end);
    for (const FlashPlan::Stretch& g : settled.stretches.stretches) {
      got.emplace_back(g.first, g.end);
      ASSERT_LE(g.end, settled.end) << what << ", " << n << " records counted";
    }
    ASSERT_EQ(got, expected) << what << ", " << n << " records counted, settled up to "
                             << settled.end;
  }
  EXPECT_EQ(endBefore, records) << what;
}

TEST(FlashPlanSettled, MadeUpCountsSettleAsTheWholeCount) {
  std::mt19937 random(7);
  for (int sequence = 0; sequence < 40; ++sequence) {
    const auto records = static_cast<std::uint32_t>(300 + random() % 500);
    std::vector<FlashCounts> counts(records);
    // Bursts of seconds over the goal, records with pixels in transition (densely or sparsely),
    // and runs of records where most of the picture turns back.
    auto runs = [&](int most, std::uint32_t longest, auto&& mark) {
      const int n = static_cast<int>(random() % static_cast<unsigned>(most + 1));
      for (int i = 0; i < n; ++i) {
        const std::uint32_t at = random() % records;
        const std::uint32_t length = 1 + random() % longest;
        for (std::uint32_t t = at; t < std::min(records, at + length); ++t) mark(counts[t]);
      }
    };
    const std::uint32_t density = 1 + random() % 8;
    for (FlashCounts& c : counts)
      if (random() % density == 0) c.pixelsInTransition = 4;
    runs(4, 120, [](FlashCounts& c) { c.generalTransitions = 5; });
    runs(4, 200, [](FlashCounts& c) { c.pixelsTurningBack = display::kPictureBytes; });
    expectSettledAsTheWhole(counts, "made-up sequence " + std::to_string(sequence));
  }
}

TEST(FlashPlanSettled, TheShowsCountSettlesAsTheWholeCount) {
  const ShowStreams& s = showStreams();
  expectSettledAsTheWhole(s.full, "the show");
  // The title card's stretch is settled well before the count is whole.
  std::uint32_t n = 0;
  while (FlashPlan::settledOf({s.full.begin(), s.full.begin() + n}, show::kShowRecords)
             .stretches.stretches.empty())
    ++n;
  EXPECT_LT(n, show::sceneByKey("title")->endRecord() + 2 * kFlashWindowPictures);
}

// The end of the records a plan of some stretches keeps (what a host filling its store waits for)
// is where the plan's making stops playing them: each stretch's reach beyond it, within the
// sequence, the furthest of them.
TEST(FlashPlan, TheEndOfTheRecordsKeptIsWhereThePlanStopsPlaying) {
  const std::vector<std::uint8_t> indices(display::kPictureBytes, 0);
  const Palette palette{};
  struct Case {
    const char* what;
    std::vector<FlashPlan::Stretch> stretches;
    std::uint32_t records;
    std::uint32_t keptEnd;
  };
  static_assert(FlashPlan::kReach == 15);
  const Case cases[] = {
      {"no stretch", {}, 1000, 0},
      {"one in the middle", {{100, 200}}, 1000, 215},
      {"one near the end", {{100, 990}}, 1000, 1000},
      {"one to the end", {{900, 1000}}, 1000, 1000},
      {"one from the start", {{0, 40}}, 1000, 55},
      {"several", {{10, 20}, {300, 400}, {600, 700}}, 1000, 715},
      {"several, the last near the end", {{10, 20}, {600, 995}}, 1000, 1000},
  };
  for (const Case& c : cases) {
    const FlashPlan::Stretches stretches{c.stretches, c.records};
    std::uint32_t played = 0;
    FlashPlan::of(stretches,
                  [&](std::uint32_t first, std::uint32_t end, const PictureVisitor& visit) {
                    for (std::uint32_t k = first; k < end; ++k) {
                      played = std::max(played, k + 1);
                      if (!visit(Picture{indices.data(), &palette, nullptr})) return;
                    }
                  });
    EXPECT_EQ(played, c.keptEnd) << c.what;
    EXPECT_EQ(FlashPlan::keptEndOf(stretches), c.keptEnd) << c.what;
  }
}

// The plan made from the record store (each picture with its changes from the one before, which
// let the analyser skip what did not change) is the plan made from a run of the show: every
// count of every record, the stretches, and the reduced pictures.
TEST(ShowFlashing, ThePlanFromTheRecordStoreIsThePlanFromTheShow) {
  const ShowStreams& s = showStreams();
  records::Store store;
  records::fillStore(store, testing_support::repoDataFiles());
  std::vector<FlashCounts> counts;
  FlashAnalyser analyser;
  std::uint32_t hinted = 0;
  storePictures(store)([&](const Picture& p) {
    counts.push_back(analyser.add(p));
    if (p.indicesXorBefore != nullptr) ++hinted;
    return true;
  });
  EXPECT_EQ(hinted, show::kShowRecords - 1);  // every record but the first, keys too
  ASSERT_EQ(counts.size(), s.full.size());
  for (std::uint32_t t = 0; t < counts.size(); ++t) {
    const FlashCounts& a = counts[t];
    const FlashCounts& b = s.full[t];
    ASSERT_TRUE(a.generalTransitions == b.generalTransitions &&
                a.redTransitions == b.redTransitions && a.generalShare == b.generalShare &&
                a.redShare == b.redShare && a.pixelsInTransition == b.pixelsInTransition &&
                a.pixelsTurningBack == b.pixelsTurningBack)
        << "record " << t << ": " << a.generalTransitions << " general, " << a.pixelsInTransition
        << " pixels in transition from the store; " << b.generalTransitions << ", "
        << b.pixelsInTransition << " from the show";
  }
  const auto plan = FlashPlan::of(storePictures(store));
  ASSERT_EQ(plan->stretches().size(), s.plan->stretches().size());
  for (std::size_t i = 0; i < plan->stretches().size(); ++i) {
    EXPECT_EQ(plan->stretches()[i].first, s.plan->stretches()[i].first);
    EXPECT_EQ(plan->stretches()[i].end, s.plan->stretches()[i].end);
  }
  const FlashPlan::Stretch st = s.plan->stretches().at(0);
  for (const std::uint32_t k : {st.first, (st.first + st.end) / 2, st.end - 1}) {
    RgbPicture fromStore{};
    RgbPicture fromShow{};
    plan->reduce(k, fromStore);
    s.plan->reduce(k, fromShow);
    EXPECT_EQ(fromStore, fromShow) << "record " << k;
  }
}

}  // namespace
}  // namespace present
