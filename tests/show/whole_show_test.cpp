// The whole show on the virtual clock, checked on the records of its picture stream: the numbers
// the show is known to produce at given retraces, and whole-picture properties. Each test runs
// the show itself (each test is a process of its own under CTest) and keeps only what it looks
// at: the full records of the stretch it checks, the show's state at a few moments, or the
// digest of every record (two hashes and the colour table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "display/buffers.hpp"
#include "show/timeline.hpp"
#include "tests/support/show_run.hpp"

namespace {

using display::Rgb;
using testing_support::Record;
using testing_support::showDigest;
namespace at = testing_support::at;

// The full records from `first` up to `end` (exclusive), from one run stopped after them;
// rec(i) is record i.
class Stretch {
 public:
  Stretch(std::uint32_t first, std::uint32_t end) : first_(first) {
    records_.reserve(end - first);
    testing_support::visitRecords(
        first, end, [&](std::uint32_t, const display::RetraceView& v, const machine::Machine&) {
          records_.push_back(testing_support::toRecord(v));
        });
  }
  const Record& operator()(std::uint32_t i) const { return records_.at(i - first_); }

 private:
  std::uint32_t first_;
  std::vector<Record> records_;
};

Rgb grey(int l) {
  const auto v = static_cast<std::uint8_t>(l);
  return {v, v, v};
}

display::PaletteBuffer fire() {
  display::PaletteBuffer p{};
  display::buildFirePalette(p);
  return p;
}

bool allOf(const Record& r, std::uint8_t v) {
  return std::all_of(r.picture.begin(), r.picture.end(), [v](std::uint8_t b) { return b == v; });
}

TEST(WholeShow, Has4228RetracesAndAFinalBlackPicture) {
  Record last;
  testing_support::ShowRun run(
      [&](std::uint32_t i, const display::RetraceView& v, const machine::Machine&) {
        if (i == at::kFinal) last = testing_support::toRecord(v);
      });
  run.run();
  EXPECT_EQ(run.records, 4229U);
  EXPECT_TRUE(run.finalSeen);
  ASSERT_FALSE(last.picture.empty());
  EXPECT_TRUE(allOf(last, 0));
  EXPECT_EQ(last.entry(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(last.entry(255), (Rgb{63, 63, 63}));
}

// The timeline against the run: every record of a pause is the pause's first, and each scene
// after a pause begins with a picture or colour table that differs from the pause's, so that a
// pause one retrace longer or shorter than the timeline says would show. (Each scene's own length
// is checked in timeline_test.cpp.)
TEST(WholeShow, FollowsTheTimeline) {
  // Each pause's first record, and for each pause the first record that differs from it: inside
  // the pause there is none, and the record after the pause is one.
  std::map<std::uint32_t, Record> firstOfPause;
  std::map<std::uint32_t, std::uint32_t> firstDifferent;
  testing_support::ShowRun run(
      [&](std::uint32_t i, const display::RetraceView& v, const machine::Machine&) {
        for (const show::Step& step : show::kTimeline) {
          if (!step.isPause() || i < step.firstRecord || i > step.endRecord()) continue;
          if (i == step.firstRecord) firstOfPause[i] = testing_support::toRecord(v);
          const Record& first = firstOfPause.at(step.firstRecord);
          const bool same = std::equal(v.picture.begin(), v.picture.end(), first.picture.begin()) &&
                            std::equal(v.dac.begin(), v.dac.end(), first.dac.begin());
          if (!same && firstDifferent.count(step.firstRecord) == 0)
            firstDifferent[step.firstRecord] = i;
        }
      });
  run.run();
  ASSERT_EQ(run.records, show::kShowRecords);
  int pauses = 0;
  for (const show::Step& step : show::kTimeline) {
    if (!step.isPause()) continue;
    ++pauses;
    SCOPED_TRACE("the pause from record " + std::to_string(step.firstRecord));
    ASSERT_EQ(firstDifferent.count(step.firstRecord), 1U) << "the scene after it never changed";
    EXPECT_EQ(firstDifferent.at(step.firstRecord), step.endRecord())
        << "a record inside the pause differs from its first, or the next scene's first does not";
    EXPECT_EQ(show::stepAt(step.endRecord())->sceneNumber,
              show::stepAt(step.firstRecord - 1)->sceneNumber + 1);
  }
  EXPECT_EQ(pauses, 6);
}

TEST(WholeShow, TitleCardFadesStrobesAndFadesItsBackground) {
  const Stretch rec(at::kTitle, at::kScroller);
  for (int l = 0; l < 64; ++l) {
    EXPECT_EQ(rec(static_cast<std::uint32_t>(2 * l)).entry(0), grey(0)) << l;
    EXPECT_EQ(rec(static_cast<std::uint32_t>(2 * l + 1)).entry(0), grey(l)) << l;
    EXPECT_EQ(rec(static_cast<std::uint32_t>(384 + 2 * (63 - l))).entry(0), grey(0)) << l;
    EXPECT_EQ(rec(static_cast<std::uint32_t>(385 + 2 * (63 - l))).entry(0), grey(l)) << l;
  }
  EXPECT_EQ(rec(128).entry(0), grey(63));  // grey 63 shows one more picture
  int whites = 0;
  int blacks = 0;
  for (std::uint32_t i = 129; i < 384; ++i) {
    const Rgb e = rec(i).entry(0);
    EXPECT_EQ(e, (i % 2 == 1) ? grey(0) : grey(63)) << i;
    (e == grey(0) ? blacks : whites)++;
  }
  EXPECT_EQ(blacks, 128);
  EXPECT_EQ(whites, 127);
  // Only entry 0 changes, the picture is written once, the name is in colour 1 on colour 0 and
  // "presents" cannot be told from the background.
  for (std::uint32_t i = 0; i < at::kScroller; ++i) {
    ASSERT_EQ(rec(i).picture, rec(0).picture) << i;
    ASSERT_TRUE(std::equal(rec(i).dac.begin() + 3, rec(i).dac.end(), rec(0).dac.begin() + 3)) << i;
  }
  int ink = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t v = rec(0).at(x, y);
      ASSERT_LE(v, 1);
      if (v == 1) {
        ++ink;
        EXPECT_TRUE(x >= 100 && x <= 207 && y >= 90 && y <= 105) << x << "," << y;
      }
    }
  }
  EXPECT_GT(ink, 100);
  EXPECT_EQ(rec(0).entry(1), (Rgb{0, 0, 42}));
  EXPECT_EQ(rec(531).entry(0), grey(0));
}

TEST(WholeShow, EntryOneKeepsTheModeSwitchBlueUntilTheFirstFullUpload) {
  const auto& rec = showDigest().records;
  for (std::uint32_t i = 0; i < at::kOrbit; ++i) ASSERT_EQ(rec[i].entry(1), (Rgb{0, 0, 42})) << i;
  EXPECT_EQ(rec[at::kOrbit].entry(1), (Rgb{1, 0, 0}));
}

TEST(WholeShow, ScrollerStartsBlankAndDrawsOnlyInkAndBackground) {
  const Stretch rec(at::kScroller, at::kOrbit);
  EXPECT_TRUE(allOf(rec(at::kScroller), 0));      // the cleared screen
  EXPECT_TRUE(allOf(rec(at::kScroller + 1), 0));  // the all-zero strip
  EXPECT_GT(
      std::count(rec(at::kScroller + 2).picture.begin(), rec(at::kScroller + 2).picture.end(), 1),
      0);
  for (std::uint32_t i = at::kScroller; i < at::kOrbit; ++i) {
    ASSERT_TRUE(std::all_of(rec(i).picture.begin(), rec(i).picture.end(), [](auto b) {
      return b <= 1;
    })) << i;
    ASSERT_EQ(rec(i).entry(0), (Rgb{0, 0, 0}));
  }
  // The last picture holds only blanks and stays up for the pause.
  for (std::uint32_t i = at::kScrollPause; i < at::kOrbit; ++i)
    ASSERT_EQ(rec(i).picture, rec(at::kScrollPause).picture);
  EXPECT_TRUE(allOf(rec(at::kScrollPause), 0));
}

TEST(WholeShow, OrbitTrailsStayOffTheCornerAndTheFarEdges) {
  // The orbit's records, and the show's state from the orbit's start on.
  std::vector<Record> orbit;
  bool cloudHadZeroAfterOrbitStart = false;
  std::vector<std::uint8_t> workTopAfterOrbit;  // work bytes 0..319 at the first pause record
  testing_support::ShowRun run(
      [&](std::uint32_t i, const display::RetraceView& v, const machine::Machine& c) {
        if (i >= at::kOrbit && i < at::kPause2) orbit.push_back(testing_support::toRecord(v));
        if (i >= at::kOrbit &&
            std::find(c.CloudPicture.begin(), c.CloudPicture.end(), 0) != c.CloudPicture.end())
          cloudHadZeroAfterOrbitStart = true;
        if (i == at::kPause2)
          workTopAfterOrbit.assign(c.WorkBuffer.bytes.begin(), c.WorkBuffer.bytes.begin() + 320);
      });
  run.run();
  const auto rec = [&](std::uint32_t i) -> const Record& { return orbit.at(i - at::kOrbit); };
  // Before the first blit the screen holds only the diagonal, in colour 2.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(rec(at::kOrbit).at(x, y), (x - y == -10 && x >= 20 && x <= 160) ? 2 : 0)
          << x << "," << y;
  const auto f = fire();
  for (std::uint32_t i = at::kOrbit; i < at::kPause2; ++i) {
    const Record& r = rec(i);
    for (int e = 0; e < 255; ++e) ASSERT_EQ(r.entry(e), f[static_cast<std::size_t>(e)]);
    ASSERT_EQ(r.entry(255), (Rgb{0, 0, 0}));  // the mode switch's entry 255, not sent
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (x <= 8 || y <= 8 || x >= 304 || y >= 190) {
          ASSERT_EQ(r.at(x, y), 0) << i << ": " << x << "," << y;
        }
      }
    }
  }
  EXPECT_FALSE(cloudHadZeroAfterOrbitStart);
  EXPECT_EQ(workTopAfterOrbit, std::vector<std::uint8_t>(320, 0));
  // The trails are there: the last orbit picture has plenty of cloud on it.
  EXPECT_GT(std::count_if(rec(at::kPause2 - 1).picture.begin(), rec(at::kPause2 - 1).picture.end(),
                          [](auto b) { return b > 2; }),
            5000);
}

TEST(WholeShow, PaletteCycleRotatesTheFireRampAndLeavesEntry255) {
  std::vector<Record> cycle;
  std::vector<std::uint8_t> workAtPaletteStart, workAtPaletteEnd;
  testing_support::visitRecords(
      at::kPalette, at::kPause3 + 1,
      [&](std::uint32_t i, const display::RetraceView& v, const machine::Machine& c) {
        if (i < at::kPause3) cycle.push_back(testing_support::toRecord(v));
        if (i == at::kPalette)
          workAtPaletteStart.assign(c.WorkBuffer.bytes.begin(), c.WorkBuffer.bytes.end());
        if (i == at::kPause3)
          workAtPaletteEnd.assign(c.WorkBuffer.bytes.begin(), c.WorkBuffer.bytes.end());
      });
  const auto rec = [&](std::uint32_t i) -> const Record& { return cycle.at(i - at::kPalette); };
  const auto f = fire();
  const Record& first = rec(at::kPalette);
  for (int k = 1; k <= 500; ++k) {
    const Record& r = rec(at::kPalette + static_cast<std::uint32_t>(k) - 1);
    for (int e = 0; e < 255; ++e)
      ASSERT_EQ(r.entry(e), f[static_cast<std::size_t>(((e - k) % 256 + 256) % 256)])
          << k << " " << e;
    ASSERT_EQ(r.entry(255), (Rgb{0, 0, 0}));
    ASSERT_EQ(r.picture, first.picture);
  }
  // Row 0, columns 0..200 are colour 0; the picture holds 1..204 everywhere else.
  for (int x = 0; x <= 200; ++x) EXPECT_EQ(first.at(x, 0), 0);
  EXPECT_TRUE(std::all_of(first.picture.begin() + 201, first.picture.end(),
                          [](auto b) { return b >= 1 && b <= 204; }));
  EXPECT_EQ(rec(at::kPalette + 63).entry(0), (Rgb{63, 0, 0}));    // frame 64: full red
  EXPECT_EQ(rec(at::kPalette + 127).entry(0), (Rgb{63, 63, 0}));  // frame 128: yellow
  ASSERT_FALSE(workAtPaletteStart.empty());
  EXPECT_EQ(workAtPaletteStart, workAtPaletteEnd);
}

TEST(WholeShow, PausesShowOnlyColourZeroInThePreviousScenesEntryZero) {
  const struct {
    std::uint32_t first;
    Rgb entry0;
  } pauses[] = {{at::kPause2, {0, 0, 0}},
                {at::kPause3, {12, 0, 0}},
                {at::kPause4, {0, 0, 0}},
                {at::kPause5, {0, 0, 0}}};
  // Whether each record of the first 120 of each pause is all colour 0.
  std::map<std::uint32_t, bool> allZero;
  testing_support::visitRecords(
      at::kPause2, at::kPause5 + 120,
      [&](std::uint32_t i, const display::RetraceView& v, const machine::Machine&) {
        for (const auto& p : pauses)
          if (i >= p.first && i < p.first + 120)
            allZero[i] = std::all_of(v.picture.begin(), v.picture.end(),
                                     [](std::uint8_t b) { return b == 0; });
      });
  const auto& rec = showDigest().records;
  for (const auto& p : pauses) {
    for (std::uint32_t i = p.first; i < p.first + 120; ++i) {
      ASSERT_TRUE(allZero.at(i)) << i;
      ASSERT_EQ(rec[i].entry(0), p.entry0) << i;
    }
  }
}

TEST(WholeShow, DotGridIsWhiteOverBlueWithTheFireEntriesCarriedOver) {
  const Stretch rec(at::kGrid, at::kPause4);
  const auto f = fire();
  const Record& firstFrame =
      rec(at::kGrid + 1);  // frame 0 is copied to the screen after the first wait
  EXPECT_TRUE(allOf(rec(at::kGrid), 0));
  for (int e = 0; e < 64; ++e) {
    EXPECT_EQ(firstFrame.entry(e), (Rgb{0, 0, static_cast<std::uint8_t>(e)}));
    EXPECT_EQ(firstFrame.entry(64 + e), (Rgb{0, 0, static_cast<std::uint8_t>(63 - e)}));
    EXPECT_EQ(firstFrame.entry(128 + e), (Rgb{0, 0, static_cast<std::uint8_t>(e)}));
  }
  EXPECT_EQ(firstFrame.entry(223), (Rgb{0, 0, 32}));
  for (int e = 224; e <= 254; ++e)
    EXPECT_EQ(firstFrame.entry(e), f[static_cast<std::size_t>((e + 12) % 256)]) << e;
  EXPECT_EQ(firstFrame.entry(255), (Rgb{63, 63, 63}));
  EXPECT_EQ(firstFrame.at(148, 81), 255);
  EXPECT_EQ(firstFrame.at(173, 117), 255);
  for (std::uint32_t i = at::kGrid + 1; i < at::kPause4; ++i) {
    const Record& r = rec(i);
    ASSERT_EQ(r.at(160, 100), 255) << i;
    for (int x = 0; x <= 200; ++x) ASSERT_EQ(r.at(x, 0), 0) << i;  // work bytes 0..200, still 0
    for (int p = 0; p < 64000; ++p) {
      if (r.picture[static_cast<std::size_t>(p)] == 255) {
        ASSERT_LE(std::abs(p % 320 - 160), 30) << i;
        ASSERT_LE(std::abs(p / 320 - 100), 30) << i;
      } else {
        ASSERT_LE(r.picture[static_cast<std::size_t>(p)], 204) << i;
      }
    }
  }
  // Frame 40 (all angles 90): every dot in column 160, rows 84..118.
  const Record& ninety = rec(at::kGrid + 41);
  for (int p = 0; p < 64000; ++p)
    if (ninety.picture[static_cast<std::size_t>(p)] == 255) {
      EXPECT_EQ(p % 320, 160);
      EXPECT_GE(p / 320, 84);
      EXPECT_LE(p / 320, 118);
    }
  EXPECT_EQ(ninety.at(160, 118), 255);
}

TEST(WholeShow, PointLightShadesOnlyTheLogosPointsAndHidesTheMarkerAtEachWait) {
  const Stretch rec(at::kLight, at::kPause5);
  const auto logo = testing_support::readRepoFile("assets/logo_image.bin");
  std::vector<bool> isPoint(64000, false);
  for (int r = 1; r < 200; ++r)
    for (int c = 1; c < 320; ++c)
      if (logo[static_cast<std::size_t>(r * 320 + c)] != 0)
        isPoint[static_cast<std::size_t>((200 - r) * 320 + c)] = true;
  for (std::uint32_t i = at::kLight; i < at::kPause5; ++i) {
    const Record& r = rec(i);
    for (int p = 0; p < 64000; ++p) {
      if (!isPoint[static_cast<std::size_t>(p)]) {
        ASSERT_EQ(r.picture[static_cast<std::size_t>(p)], 0) << i << " at " << p;
      }
    }
    ASSERT_EQ(r.entry(200), (Rgb{40, 40, 40}));  // the grey ramp: entry e in 192..223 is e - 160
    ASSERT_EQ(r.entry(130), (Rgb{1, 1, 1}));
  }
  // Frame 1 is lit from the top-left corner: dim at best; later frames are brighter.
  auto brightest = [&](const Record& r) {
    int best = 0;
    for (int p = 0; p < 64000; ++p)
      if (isPoint[static_cast<std::size_t>(p)])
        best = std::max(best, static_cast<int>(r.picture[static_cast<std::size_t>(p)]));
    return best;
  };
  EXPECT_LT(brightest(rec(at::kLight)), brightest(rec(at::kLight + 1)));
}

TEST(WholeShow, ZoomGrowsFromTheCornerWithTheLightListInItsTopRow) {
  // The zoom's records, and work bytes 0..200 at the first record after the light.
  std::vector<Record> zoom;
  std::vector<std::uint8_t> workHeadAfterLight;
  testing_support::visitRecords(
      at::kPause5, at::kFinal,
      [&](std::uint32_t i, const display::RetraceView& v, const machine::Machine& c) {
        if (i >= at::kZoom) zoom.push_back(testing_support::toRecord(v));
        if (i == at::kPause5)
          workHeadAfterLight.assign(c.WorkBuffer.bytes.begin(), c.WorkBuffer.bytes.begin() + 201);
      });
  const auto rec = [&](std::uint32_t i) -> const Record& { return zoom.at(i - at::kZoom); };
  EXPECT_TRUE(allOf(rec(at::kZoom), 0));
  auto extent = [](const Record& r) {
    int w = 0, h = 0;
    for (int p = 0; p < 64000; ++p)
      if (r.picture[static_cast<std::size_t>(p)] != 0) {
        w = std::max(w, p % 320 + 1);
        h = std::max(h, p / 320 + 1);
      }
    return std::make_pair(w, h);
  };
  // Each blit follows its wait, so a frame's picture is in the next record. The first zoom-in
  // frame draws at step 0.02; the last (0.99) is cleared away before any wait, as is the last
  // zoom-out frame (0.01), so neither reaches a record.
  EXPECT_EQ(extent(rec(at::kZoom + 1)), std::make_pair(7, 5));
  auto stepAfter = [](int additions, int subtractions) {
    float s = 0.01f;
    for (int i = 0; i < additions; ++i) s = s + 0.01f;
    for (int i = 0; i < subtractions; ++i) s = s - 0.01f;
    return static_cast<double>(s);
  };
  auto extentFor = [](double step) {
    return std::make_pair(static_cast<int>(std::nearbyint(319 * step)) + 1,
                          static_cast<int>(std::nearbyint(199 * step)) + 1);
  };
  EXPECT_EQ(extent(rec(at::kZoom + 97)), extentFor(stepAfter(97, 0)));
  EXPECT_TRUE(allOf(rec(at::kZoom + 98), 0));
  EXPECT_EQ(extent(rec(at::kZoom + 99)), extentFor(stepAfter(98, 1)));
  // Zoom-out draws each smaller picture over the larger ones: their right and bottom edges stay.
  for (std::uint32_t i = at::kZoom + 99; i < at::kFinal; ++i)
    ASSERT_EQ(extent(rec(i)), extent(rec(at::kZoom + 99))) << i;
  for (std::uint32_t i = at::kZoom; i < at::kFinal; ++i) {
    ASSERT_EQ(rec(i).entry(255), (Rgb{63, 63, 63})) << i;
    ASSERT_EQ(rec(i).entry(204), (Rgb{0, 51, 51})) << i;
  }
  // At steps above 0.5 the top row of the picture comes from source row 0 alone, whose first 201
  // bytes are the light list's head.
  const auto& head = workHeadAfterLight;
  ASSERT_EQ(head.size(), 201U);
  const Record& big = rec(at::kZoom + 97);  // step 0.98: source column k lands on nearest(0.98 k)
  const double step = stepAfter(97, 0);
  for (int k = 0; k <= 200; ++k) {
    const int c = static_cast<int>(std::nearbyint(k * step));
    const int next = static_cast<int>(std::nearbyint((k + 1) * step));
    if (next != c) {
      EXPECT_EQ(big.at(c, 0), head[static_cast<std::size_t>(k)]) << k;
    }
  }
}

// The show keeps all its state in its own value: two shows running at once on two threads, reading
// one data-file value, give the same records as a run on its own.
TEST(WholeShow, TwoShowsSideBySideGiveTheSameRecords) {
  const assets::DataFiles files = testing_support::repoDataFiles();
  using Hashes = std::vector<std::pair<std::uint64_t, std::uint64_t>>;  // picture, colour table
  auto hashes = [&files] {
    Hashes out;
    testing_support::ShowRun run(
        [&](std::uint32_t, const display::RetraceView& v, const machine::Machine&) {
          out.emplace_back(testing_support::pictureHash(v), testing_support::dacHash(v));
        });
    run.run(files);
    return out;
  };
  Hashes a;
  Hashes b;
  std::thread ta([&] { a = hashes(); });
  std::thread tb([&] { b = hashes(); });
  ta.join();
  tb.join();
  Hashes want;
  for (const auto& r : showDigest().records) want.emplace_back(r.pictureHash, r.dacHash);
  ASSERT_EQ(want.size(), show::kShowRecords);
  EXPECT_EQ(a, want);
  EXPECT_EQ(b, want);
}

// The golden: one line per record (number, picture hash, DAC hash). It guards against unintended
// change and names the first record that differs; INTRO_REBASELINE=1 rewrites it on purpose.
TEST(WholeShow, MatchesTheGoldenRecordHashes) {
  std::ostringstream now;
  const auto& records = showDigest().records;
  for (std::size_t i = 0; i < records.size(); ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%zu %016llx %016llx\n", i,
                  static_cast<unsigned long long>(records[i].pictureHash),
                  static_cast<unsigned long long>(records[i].dacHash));
    now << line;
  }
  const std::string path = std::string(INTRO_SOURCE_DIR) + "/tests/golden/show.txt";
  if (const char* rb = std::getenv("INTRO_REBASELINE"); rb != nullptr && std::string(rb) == "1") {
    std::ofstream(path) << now.str();
    GTEST_SKIP() << "rewrote " << path;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "no golden at " << path << " (run with INTRO_REBASELINE=1 to make it)";
  std::istringstream got(now.str());
  std::string want;
  std::string have;
  std::size_t n = 0;
  while (std::getline(in, want)) {
    ASSERT_TRUE(std::getline(got, have)) << "the show has fewer records than the golden: " << n;
    ASSERT_EQ(have, want) << "first record that differs from the golden: " << n;
    ++n;
  }
  EXPECT_FALSE(std::getline(got, have)) << "the show has more records than the golden";
}

}  // namespace
