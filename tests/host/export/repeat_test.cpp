// Exports that repeat and that describe themselves: the same command gives the same file, byte
// for byte, in every format, and with thread counts that leave each encoder's settings as they
// were (the stretches then go to other threads); the videos carry the scenes as chapters, cut to
// a part of the show, a title and a comment and no creation date; `intro --chapters` prints the
// list as video sites read it.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "tests/support/export_files.hpp"

namespace {

using namespace testing_support;

struct RepeatCase {
  const char* name;
  const char* first;   // the arguments after --record FILE
  const char* second;  // those of the second export, which must give the same file
};

// Short parts and small pictures keep each export to a moment. At 320x240 every --threads below
// gives each encoder two threads (1, 2 or 3 encoders at once), so the files must not differ;
// the part from 10 s to 30 s is 1400 frames, six stretches.
const RepeatCase kRepeatCases[] = {
    {"mp4", "--to 2 --scale 1", "--to 2 --scale 1"},
    {"mkv", "--to 2", "--to 2"},
    {"webm", "--to 2 --scale 1", "--to 2 --scale 1"},
    {"png", "--to 1 --scale 1", "--to 1 --scale 1"},
    {"gif", "--to 1 --scale 1", "--to 1 --scale 1"},
    {"mp4", "--from 10 --to 30 --scale 1 --threads 2", "--from 10 --to 30 --scale 1 --threads 6"},
    {"mp4", "--from 10 --to 30 --scale 1 --threads 4", "--from 10 --to 30 --scale 1 --threads 5"},
    {"webm", "--from 10 --to 30 --scale 1 --threads 2", "--from 10 --to 30 --scale 1 --threads 6"},
};

TEST(Export, TheSameCommandGivesTheSameFile) {
  for (const RepeatCase& c : kRepeatCases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.first + " / " + c.second);
    ScratchDir dir;
    const std::string ext = std::string(".") + c.name;
    const RunResult a = runIntro("--record a" + ext + " " + c.first, dir.path());
    ASSERT_EQ(a.exitCode, 0) << a.err;
    const RunResult b = runIntro("--record b" + ext + " " + c.second, dir.path());
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const std::string bytesA = readText(dir / ("a" + ext));
    const std::string bytesB = readText(dir / ("b" + ext));
    ASSERT_FALSE(bytesA.empty());
    ASSERT_EQ(bytesA.size(), bytesB.size());
    const auto differ = std::mismatch(bytesA.begin(), bytesA.end(), bytesB.begin());
    EXPECT_TRUE(differ.first == bytesA.end())
        << "the files differ from byte " << (differ.first - bytesA.begin());
  }
}

// The same command gives the same file whatever the memory the program is handed held before
// (glibc's MALLOC_PERTURB_ fills each block malloc hands out, and each it takes back, with a
// byte of its own) and on however many processors it may run (one, through taskset: one
// encoder at a time instead of seven). Without --threads, so that the processors are the
// program's own choice. x264's AVX-512 code read memory it had not written, and an encoder's
// threads followed the processors: both gave other bytes.
TEST(Export, TheSameFileWhateverTheMemoryAndTheProcessors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  int processor = 0;
  while (!CPU_ISSET(processor, &set)) ++processor;
  struct Variant {
    const char* name;
    const char* perturb;  // MALLOC_PERTURB_, or nullptr
    bool oneProcessor;
  };
  const Variant kVariants[] = {
      {"as it is", nullptr, false},
      {"memory filled with 0x55", "85", false},
      {"memory filled with 0xaa, one processor", "170", true},
  };
  for (const char* ext : {".mp4", ".webm"}) {
    ScratchDir dir;
    std::string first;
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(std::string(ext) + ", " + v.name);
      Launch launch = launchOf({});
      if (v.oneProcessor) launch.argv = {"/usr/bin/taskset", "-c", std::to_string(processor)};
      const std::string file = dir / (std::string(v.name) + ext);
      for (const char* a : {INTRO_EXECUTABLE, "--record", file.c_str(), "--from", "10", "--to",
                            "30", "--scale", "1"})
        launch.argv.emplace_back(a);
      if (v.perturb != nullptr) launch.environment.emplace_back("MALLOC_PERTURB_", v.perturb);
      const Outcome o = run(launch);
      ASSERT_EQ(o.exitCode, 0) << o.err;
      const std::string bytes = readText(file);
      ASSERT_FALSE(bytes.empty());
      if (first.empty()) {
        first = bytes;
        continue;
      }
      ASSERT_EQ(bytes.size(), first.size());
      const auto differ = std::mismatch(first.begin(), first.end(), bytes.begin());
      EXPECT_TRUE(differ.first == first.end())
          << "the files differ from byte " << (differ.first - first.begin());
    }
  }
}

// The chapters as they must be, written out here from the show's times: the scenes begin at
// records 0, 532, 1252, 1872, 2492, 3012, 4032, the final record is 4228, the closing delay
// ends at 4766 / 70 s. The part from 20 s to 0:45 at 60 frames a second starts in the orbit at
// record 1400; the palette's record 1872 is 472 records in, first shown by frame
// ceil(472 * 60 / 70) = 405, and so on.
struct ExpectedChapter {
  double start;
  double end;
  const char* title;
};

const std::vector<ExpectedChapter> kWholeShow = {
    {0, 532 / 70.0, "Title card"},
    {532 / 70.0, 1252 / 70.0, "Wave scroller"},
    {1252 / 70.0, 1872 / 70.0, "Orbiting blocks"},
    {1872 / 70.0, 2492 / 70.0, "Palette cycling"},
    {2492 / 70.0, 3012 / 70.0, "Rotating dot grid"},
    {3012 / 70.0, 4032 / 70.0, "Point-light logo"},
    {4032 / 70.0, 4228 / 70.0, "Zoom"},
    {4228 / 70.0, 4766 / 70.0, "Closing delay"},
};
const std::vector<ExpectedChapter> kPartAt60 = {
    {0, 405 / 60.0, "Orbiting blocks"},
    {405 / 60.0, 936 / 60.0, "Palette cycling"},
    {936 / 60.0, 1382 / 60.0, "Rotating dot grid"},
    {1382 / 60.0, 1500 / 60.0, "Point-light logo"},
};

struct ChapterCase {
  const char* format;
  const char* args;
  const std::vector<ExpectedChapter>* chapters;
};

const ChapterCase kChapterCases[] = {
    {"mp4", "--scale 1", &kWholeShow},
    {"mkv", "", &kWholeShow},
    {"webm", "--scale 1", &kWholeShow},
    {"mp4", "--scale 1 --fps 60 --from 20 --to 0:45", &kPartAt60},
    {"mkv", "--fps 60 --from 20 --to 0:45", &kPartAt60},
    {"webm", "--scale 1 --fps 60 --from 20 --to 0:45", &kPartAt60},
};

TEST(Export, VideosCarryTheScenesAsChaptersATitleAndNoDate) {
  for (const ChapterCase& c : kChapterCases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.args);
    ScratchDir dir;
    const std::string file = dir / (std::string("v.") + c.format);
    const RunResult r = runIntro("--record " + file + " " + c.args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<ProbedChapter> got = probeChapters(file);
    ASSERT_EQ(got.size(), c.chapters->size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const ExpectedChapter& want = (*c.chapters)[i];
      EXPECT_EQ(got[i].title, want.title) << "chapter " << i + 1;
      // The .mp4 keeps chapter times in milliseconds.
      EXPECT_NEAR(got[i].start, want.start, 0.001) << want.title;
      EXPECT_NEAR(got[i].end, want.end, 0.001) << want.title;
    }
    const auto tags = probeTags(file);
    EXPECT_EQ(tags.count("format:title") ? tags.at("format:title") : "", "intro");
    const std::string comment = tags.count("format:comment") ? tags.at("format:comment") : "";
    EXPECT_NE(comment.find("recorded by intro "), std::string::npos) << comment;
    for (const auto& [key, value] : tags)
      EXPECT_EQ(key.find("creation_time"), std::string::npos) << key << "=" << value;
  }
}

// The program's standard output, its standard error kept for the failure message.
struct Printed {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Printed runPrinting(const std::string& args) {
  Launch launch = launchOf({INTRO_EXECUTABLE});
  for (const std::string& w : words(args)) launch.argv.push_back(w);
  const Outcome o = run(launch);
  return {o.termSignal != 0 ? 128 + o.termSignal : o.exitCode, o.out, o.err};
}

TEST(Chapters, ArePrintedAsVideoSitesReadThemForTheSamePartAndRate) {
  struct Case {
    const char* args;
    const char* printed;
  };
  const Case cases[] = {
      {"--chapters",
       "0:00 Title card\n0:07 Wave scroller\n0:17 Orbiting blocks\n0:26 Palette cycling\n"
       "0:35 Rotating dot grid\n0:43 Point-light logo\n0:57 Zoom\n1:00 Closing delay\n"},
      {"--chapters --fps 60 --from 20 --to 0:45",
       "0:00 Orbiting blocks\n0:06 Palette cycling\n0:15 Rotating dot grid\n"
       "0:23 Point-light logo\n"},
      {"--chapters --scene light", "0:00 Point-light logo\n"},
      {"--chapters --from 59", "0:00 Zoom\n0:01 Closing delay\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Printed p = runPrinting(c.args);
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_EQ(p.out, c.printed);
    EXPECT_EQ(p.err, "");
  }
  for (const char* refused : {"--chapters --threads 2", "--chapters --scale 2",
                              "--chapters --record x.mp4", "--chapters --flashing reduced"}) {
    SCOPED_TRACE(refused);
    const Printed p = runPrinting(refused);
    EXPECT_EQ(p.exitCode, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_NE(p.err.find("intro: "), std::string::npos) << p.err;
  }
}

}  // namespace
