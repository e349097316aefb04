// The program's export modes end to end: videos decoded with FFmpeg's tools and compared with a
// capture of the same build, screenshots and the contact sheet read back and compared pixel by
// pixel, and the failures a user can cause.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "host/export/contact_sheet.hpp"
#include "host/export/picture.hpp"
#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"
#include "show/timeline.hpp"
#include "tests/support/export_files.hpp"

namespace {

using namespace testing_support;

// Runs the built program as a child process in a scratch folder, then reads back what it wrote and
// compares it with a capture of the show, matched by record number. A capture keeps whole pictures
// for the records asked for, so a test lists those first; record hashes come even when none are
// listed. Videos outlast the records: kFrames includes the closing delay, giving 4766 frames
// against 4229 records at 70 a second, and frames past the end are matched with the final record.
// The failure tests look at the exit code, the message and what is left in the folder.
constexpr std::uint32_t kFrames = show::kShowRetraces + show::closingDelayFrames(70);

TEST(Screenshot, EqualsTheCapturesRecord) {
  struct Case {
    std::uint32_t record;
    bool raw;
    int scale;
  };
  const Case cases[] = {{0, true, 0},     {1700, true, 0},  {4228, true, 0},
                        {2100, false, 5}, {3100, false, 2}, {4228, false, 1}};
  // The records must be listed before the capture runs, because kept.at() below throws for a
  // record that was not asked for. Record 4228 is listed twice, once raw and once scaled.
  std::vector<std::uint32_t> keep;
  for (const Case& c : cases) keep.push_back(c.record);
  const Capture capture = captureShow(keep);
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.record) +
                 (c.raw ? " raw" : " scale " + std::to_string(c.scale)));
    // The name holds the record alone, so the two cases for 4228 write the same path. That works
    // because each picture is read back before the next run replaces it.
    const std::string file = dir / ("shot-" + std::to_string(c.record) + ".png");
    std::vector<std::string> args{"--screenshot", "r" + std::to_string(c.record), file};
    if (c.raw) args.push_back("--raw");
    // Scale 5 is left off the command line on purpose of the comparison below: that case passes
    // only if the program's default scale is 5.
    if (c.scale != 5 && !c.raw) {
      args.push_back("--scale");
      args.push_back(std::to_string(c.scale));
    }
    const RunResult r = runIntro(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const PngFile png = readPng(file);
    ASSERT_TRUE(png.ok);
    const Kept& k = capture.kept.at(c.record);
    if (c.raw) {
      EXPECT_EQ(png.width, 320U);
      EXPECT_EQ(png.height, 200U);
      EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
      // A raw screenshot is compared as palette indexes, one byte a pixel, so two indexes that
      // happen to share a colour still count as different.
      EXPECT_EQ(png.pixels, k.picture);
      ASSERT_EQ(png.palette.size(), 256U);
      // The captured DAC holds three components for each colour in a row, so colour 10 is at 30,
      // 31 and 32. to8 brings each to the 8-bit range the PNG palette uses.
      for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[i].red, to8(k.dac[3 * i])) << i;
        EXPECT_EQ(png.palette[i].green, to8(k.dac[3 * i + 1])) << i;
        EXPECT_EQ(png.palette[i].blue, to8(k.dac[3 * i + 2])) << i;
      }
      // 6 pixels across to 5 down in the same length: each pixel is 5 wide and 6 high.
      EXPECT_TRUE(png.hasPhys);
      EXPECT_EQ(png.physUnit, PNG_RESOLUTION_UNKNOWN);
      // Cross-multiplying accepts any pair in the ratio 6 to 5, whatever its size: 6 and 5 give 30
      // on both sides, 12 and 10 give 60.
      EXPECT_EQ(png.physX * 5, png.physY * 6);
    } else {
      EXPECT_EQ(png.width, 320U * c.scale);
      // The 200 rows are stretched to 240 before scaling so that square pixels give a 4:3 picture;
      // the default scale of 5 makes it 1600x1200.
      EXPECT_EQ(png.height, 240U * c.scale);
      EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
      EXPECT_TRUE(png.pixels == k.scaledRgb(c.scale)) << "the pixels differ";
    }
  }
}

TEST(ContactSheet, ShowsEachScenesRecordInItsCell) {
  std::vector<std::uint32_t> keep;
  for (const auto& m : exporter::kSceneMoments) keep.push_back(m.record());
  const Capture capture = captureShow(keep);
  ScratchDir dir;
  const RunResult r = runIntro("--contact-sheet sheet.png", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const PngFile png = readPng(dir / "sheet.png");
  ASSERT_TRUE(png.ok);
  // Four cells of 320x240 across and two down, 8 apart, each with a 24-pixel label below.
  ASSERT_EQ(png.width, 8U + 4 * 328);
  // A cell's pitch is its picture, label and gap: 320 + 8 = 328 across and 240 + 24 + 8 = 272
  // down. With the leading margin of 8 the sheet is 1320x552.
  ASSERT_EQ(png.height, 8U + 2 * 272);
  // The seven scenes fill the grid row by row and leave the eighth cell unchecked. Scene 5, for
  // example, is in column 1 of row 1, so its picture starts at x = 336, y = 280.
  for (std::size_t n = 0; n < 7; ++n) {
    SCOPED_TRACE(std::string(exporter::kSceneMoments[n].scene().name));
    const auto expected = capture.kept.at(exporter::kSceneMoments[n].record()).scaledRgb(1);
    const std::size_t left = 8 + (n % 4) * 328;
    const std::size_t top = 8 + (n / 4) * 272;
    // The row loop stops at the first row that differs, so a misplaced cell gives one failure
    // instead of 240.
    int bad = 0;
    for (std::size_t y = 0; y < 240 && bad == 0; ++y) {
      const std::uint8_t* got = &png.pixels[((top + y) * png.width + left) * 3];
      if (!std::equal(got, got + 320 * 3, &expected[y * 320 * 3])) {
        ADD_FAILURE() << "row " << y << " of the cell differs";
        ++bad;
      }
    }
    // The label under the cell has ink in it.
    bool ink = false;
    // Looks at 16 rows starting 4 below the picture, in the left half of the cell. Red above 128
    // counts as ink, so the check can tell text from ground only while the label's ground stays
    // darker than that.
    for (std::size_t y = top + 244; y < top + 260; ++y)
      for (std::size_t x = left; x < left + 160; ++x)
        if (png.pixels[(y * png.width + x) * 3] > 128) ink = true;
    EXPECT_TRUE(ink) << "no label";
  }
}

TEST(LosslessVideo, DecodesToEveryRecordThenHoldsTheFinalPicture) {
  const Capture capture = captureShow({});
  // This must hold before any hash is looked up: the frame number is capped at the final record,
  // 4228, which is the last valid index.
  ASSERT_EQ(capture.rgbHashes.size(), 4229U);
  ScratchDir dir;
  const RunResult r = runIntro("--record show.mkv", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "progress shown off a terminal";
  EXPECT_EQ(r.err.find("retrace"), std::string::npos) << "progress shown off a terminal";
  // One line, off a terminal too, says what was written.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(r.err.rfind("intro: wrote show.mkv: ", 0), 0U) << r.err;
  // The length counts the closing delay: 4766 / 70 = 68.09 s, written as 1:08.09.
  EXPECT_NE(r.err.find(" MB, 1:08.09 long, 4766 frames at 70 fps, 320x200, in "), std::string::npos)
      << r.err;
  // An exact match on the folder's contents also shows that no temporary file stayed behind.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"show.mkv"});
  auto info = probe(dir / "show.mkv");
  EXPECT_EQ(info["codec_name"], "ffv1");
  EXPECT_EQ(info["width"], "320");
  EXPECT_EQ(info["height"], "200");
  // Pixels 5 wide and 6 high turn 320x200 into 1600:1200, which is the 4:3 display ratio expected
  // next.
  EXPECT_EQ(info["sample_aspect_ratio"], "5:6");
  EXPECT_EQ(info["display_aspect_ratio"], "4:3");
  EXPECT_EQ(info["r_frame_rate"], "70/1");
  std::uint32_t firstBad = UINT32_MAX;
  // FFmpeg decodes to bare RGB, 192000 bytes a frame, and each frame is hashed as it arrives, so
  // the whole video is never held in memory. Only the first mismatch is kept, since a shift by one
  // frame would otherwise report thousands.
  const std::uint32_t frames = readFrames(
      {"ffmpeg", "-v", "error", "-i", dir / "show.mkv", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
      64000 * 3, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
        // Frames 4229 to 4765 are the closing delay and must all repeat record 4228.
        const std::uint32_t record = std::min(n, show::kFinalRecord);
        if (firstBad == UINT32_MAX && fnv(f.data(), f.size()) != capture.rgbHashes[record])
          firstBad = n;
      });
  // The count has its own check because a decode that stopped early would leave firstBad
  // untouched.
  EXPECT_EQ(frames, kFrames);
  EXPECT_EQ(firstBad, UINT32_MAX) << "first frame that differs from its record: " << firstBad;
  // Timestamps: frame n at n / 70 s.
  std::istringstream in(
      runText({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
               "packet=pts_time", "-of", "csv=p=0", dir / "show.mkv"}));
  std::vector<double> times;
  for (double t = 0; in >> t;) times.push_back(t);
  // Sorting makes times[n] the time of the nth picture shown, whatever order the packets are
  // listed in. The size check after it guards the fixed indexes 4228 and 4765.
  std::sort(times.begin(), times.end());
  ASSERT_EQ(times.size(), kFrames);
  const double t0 = times[0], t4228 = times[4228], tLast = times[4765];
  EXPECT_NEAR(t0, 0.0, 0.001);
  // Frame 4228 is due at 60.4 s. The tolerance of a millisecond leaves room for containers that
  // store times in whole milliseconds.
  EXPECT_NEAR(t4228, 4228 / 70.0, 0.001);
  EXPECT_NEAR(tLast, 4765 / 70.0, 0.001);
}

// With reduced flashing every frame is the picture the presentation pipeline prepares with the
// reduced-flashing filter; outside the stretch it touches, that is the show's own record.
TEST(LosslessVideo, WithReducedFlashingShowsTheReducedPicturesAndElsewhereTheRecords) {
  const Capture capture = captureShow({});
  const assets::DataFiles files =
      host::readDataFiles(fs::path(INTRO_EXECUTABLE).parent_path(), nullptr);
  const auto plan = present::FlashPlan::of(present::showPictures(files));
  // Without a stretch to reduce, the comparison below would pass while testing nothing.
  ASSERT_FALSE(plan->stretches().empty());
  // The filter is declared before the pipeline it is added to, so it is destroyed after it.
  present::ReducedFlashing filter(plan);
  present::Pipeline pipeline;
  pipeline.addFilter(filter);
  std::vector<std::uint64_t> expected;
  std::vector<std::uint8_t> rgb(64000 * 3);
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    // The number of hashes collected so far is the number of the current record, so exactly one
    // hash must be added on each call.
    const auto record = static_cast<std::uint32_t>(expected.size());
    exporter::expandToRgb(pipeline.prepare(view, record), rgb);
    expected.push_back(fnv(rgb.data(), rgb.size()));
  });
  std::uint32_t touched = 0;
  for (std::uint32_t r = 0; r < expected.size(); ++r) {
    // A record outside the plan must match the plain capture exactly. One inside it may still come
    // out unchanged, so those are only counted when they differ.
    if (!plan->touches(r)) {
      ASSERT_EQ(expected[r], capture.rgbHashes[r]) << "record " << r << " changed";
    } else if (expected[r] != capture.rgbHashes[r]) {
      ++touched;
    }
  }
  // A filter that changed nothing would satisfy the loop above; this lower bound rules that out.
  EXPECT_GT(touched, 400u);

  ScratchDir dir;
  const RunResult r = runIntro("--record reduced.mkv --flashing reduced", dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find(", 320x200, reduced flashing, in "), std::string::npos) << r.err;
  std::uint32_t firstBad = UINT32_MAX;
  const std::uint32_t frames =
      readFrames({"ffmpeg", "-v", "error", "-i", dir / "reduced.mkv", "-f", "rawvideo", "-pix_fmt",
                  "rgb24", "-"},
                 64000 * 3, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
                   const std::uint32_t record = std::min(n, show::kFinalRecord);
                   if (firstBad == UINT32_MAX && fnv(f.data(), f.size()) != expected[record])
                     firstBad = n;
                 });
  EXPECT_EQ(frames, kFrames);
  EXPECT_EQ(firstBad, UINT32_MAX) << "first frame that differs from its reduced picture: "
                                  << firstBad;
}

TEST(CompressedVideo, HasTheSizeRateAndFramesAndLooksLikeTheRecords) {
  // Frames across the scenes, on both sides of where the encoding is cut into stretches (about
  // every 251 frames) and in the closing hold.
  const std::vector<std::uint32_t> frames{300, 501, 502, 1700, 2100, 2500, 3100, 4120, 4228, 4765};
  // VP9 is encoded for speed (libvpx's real-time mode), so it is held to a lower bar.
  std::vector<std::uint32_t> records;
  // Frame 4765 lies in the closing hold, so it asks for record 4228, which frame 4228 has already
  // asked for.
  for (auto f : frames) records.push_back(std::min(f, show::kFinalRecord));
  const Capture capture = captureShow(records);
  struct Case {
    const char* name;
    const char* codec;
    const char* profile;
  };
  for (const Case& c : {Case{"show.mp4", "h264", "High"}, Case{"show.webm", "vp9", "Profile 0"}}) {
    SCOPED_TRACE(c.name);
    const bool mp4 = std::string(c.codec) == "h264";
    ScratchDir dir;
    const RunResult r = runIntro({"--record", c.name, "--scale", "2"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{c.name});
    // ffprobe fills in nb_read_packets only when told to count packets, which means reading the
    // whole file.
    auto info = probe(dir / c.name, {"-count_packets"});
    EXPECT_EQ(info["codec_name"], c.codec);
    EXPECT_EQ(info["profile"], c.profile);
    EXPECT_EQ(info["pix_fmt"], "yuv420p");
    EXPECT_EQ(info["width"], "640");
    EXPECT_EQ(info["height"], "480");
    EXPECT_EQ(info["r_frame_rate"], "70/1");
    EXPECT_EQ(info["avg_frame_rate"], "70/1");
    EXPECT_EQ(info["nb_read_packets"], std::to_string(kFrames));
    EXPECT_EQ(info["color_range"], "tv");
    EXPECT_EQ(info["color_space"], "bt709");
    EXPECT_EQ(info["color_primaries"], "bt709");
    EXPECT_EQ(info["color_transfer"], "bt709");
    if (mp4) {
      EXPECT_NEAR(std::stod(info["duration"]), kFrames / 70.0, 0.001);

      // The index (moov) comes before the pictures (mdat), so players can start at once.
      const std::string bytes = readText(dir / "show.mp4");
      std::vector<std::string> boxes;
      // Walks the top-level boxes of the MP4. Each starts with a 4-byte big-endian size, which
      // includes the 8-byte header, and a 4-letter type, so a box of size 32 at offset 0 puts the
      // next header at 32. A size below 8 is not a plain length and ends the walk after its type
      // is noted.
      for (std::size_t at = 0; at + 8 <= bytes.size() && boxes.size() < 6;) {
        // The cast through uint8_t stops sign extension where char is signed: a byte of 0x80 must
        // count as 128, or it would set all the higher bits of the size.
        const auto u = [&](std::size_t i) { return std::uint32_t(std::uint8_t(bytes[at + i])); };
        const std::uint64_t size = (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
        boxes.push_back(bytes.substr(at + 4, 4));
        if (size < 8) break;
        at += size;
      }
      const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
      const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
      ASSERT_NE(moov, boxes.end());
      ASSERT_NE(mdat, boxes.end());
      EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin());
    }

    std::string select;
    // Builds a sum such as eq(n\,300)+eq(n\,501), which is non-zero just for the wanted frames.
    // The backslash keeps FFmpeg from reading the comma as the end of the filter.
    for (auto f : frames)
      select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(f) + ")";
    std::size_t next = 0;
    // Passthrough keeps FFmpeg from repeating frames to fill the gaps that select leaves. A
    // yuv420p frame has one full-size plane and two quarter-size ones, hence width times height
    // times 3 / 2.
    const std::uint32_t got = readFrames(
        {"ffmpeg", "-v", "error", "-i", dir / c.name, "-vf", "select=" + select, "-fps_mode",
         "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
        640 * 480 * 3 / 2, [&](std::uint32_t, const std::vector<std::uint8_t>& f) {
          // Selected frames arrive in stream order with a running count instead of their own
          // number, so they are paired by position. The frames list must therefore stay in
          // ascending order.
          const std::uint32_t frame = frames[next++];
          const auto expected = capture.kept.at(std::min(frame, show::kFinalRecord)).scaledRgb(2);
          const double db = psnr(yuvToRgb(f, 640, 480), expected);
          EXPECT_GT(db, mp4 ? 35.0 : 30.0) << "frame " << frame << ": " << db << " dB";
        });
    EXPECT_EQ(got, frames.size());
  }
}

// Pictures too large for two encoders side by side go to one encoder on slices, with the
// pictures made on another thread ahead of it: each frame still shows its own record, in order,
// on both sides of the join between two stretches (315 frames are two of 157 and 158) and at
// both ends. 1920x1440 is the smallest such size.
TEST(CompressedVideo, LargePicturesShowTheirRecordsInOrder) {
  constexpr std::uint32_t kFirstRecord = 700;  // at 10 s
  const std::vector<std::uint32_t> frames{0, 1, 156, 157, 158, 200, 313, 314};
  std::vector<std::uint32_t> records;  // each frame's record and those either side of it
  // Frame 0 asks for records 699, 700 and 701. Neighbouring frames ask for some of the same
  // records again, and the list is passed on with those repeats.
  for (auto f : frames)
    for (std::uint32_t k : {kFirstRecord + f - 1, kFirstRecord + f, kFirstRecord + f + 1})
      records.push_back(k);
  const Capture capture = captureShow(records);
  ScratchDir dir;
  // From 10 s to 14.5 s at 70 frames a second is 315 frames, and scale 6 makes 320x240 into
  // 1920x1440.
  const RunResult r = runIntro(
      {"--record", "big.mp4", "--scale", "6", "--from", "10", "--to", "14.5", "--threads", "2"},
      dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto info = probe(dir / "big.mp4", {"-count_packets"});
  EXPECT_EQ(info["width"], "1920");
  EXPECT_EQ(info["height"], "1440");
  EXPECT_EQ(info["nb_read_packets"], "315");
  std::string select;
  for (auto f : frames)
    select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(f) + ")";
  std::size_t next = 0;
  const std::uint32_t got =
      readFrames({"ffmpeg", "-v", "error", "-i", dir / "big.mp4", "-vf", "select=" + select,
                  "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
                 1920 * 1440 * 3 / 2, [&](std::uint32_t, const std::vector<std::uint8_t>& f) {
                   const std::uint32_t frame = frames[next++];
                   // Converted once and kept, because the same picture is measured against three
                   // records.
                   const std::vector<std::uint8_t> picture = yuvToRgb(f, 1920, 1440);
                   const std::uint32_t record = kFirstRecord + frame;
                   const double own = psnr(picture, capture.kept.at(record).scaledRgb(6));
                   // The absolute bar alone would let a neighbouring record through if it looked
                   // similar enough. The margin of 3 dB below asks for about twice the mean
                   // squared error from either neighbour.
                   EXPECT_GT(own, 35.0) << "frame " << frame << ": " << own << " dB";
                   // The wave scroller moves every retrace: a picture a record early or late is
                   // further off.
                   for (std::uint32_t other : {record - 1, record + 1})
                     EXPECT_GT(own, psnr(picture, capture.kept.at(other).scaledRgb(6)) + 3.0)
                         << "frame " << frame << " looks like record " << other;
                 });
  EXPECT_EQ(got, frames.size());
}

// --for video-site is the upload recipe by name: the same file as --fps 60 --scale 9, 2880x2160
// at 60 frames a second.
TEST(CompressedVideo, ForAVideoSiteIsTheUploadRecipe) {
  ScratchDir dir;
  // Both exports stop at 0.5 s, which at 60 frames a second is 30 frames and keeps these very
  // large pictures affordable.
  for (const char* args : {"--record named.mp4 --for video-site --to 0.5",
                           "--record given.mp4 --fps 60 --scale 9 --to 0.5"}) {
    const RunResult r = runIntro(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << args << ": " << r.err;
  }
  auto info = probe(dir / "named.mp4", {"-count_packets"});
  EXPECT_EQ(info["width"], "2880");
  EXPECT_EQ(info["height"], "2160");
  EXPECT_EQ(info["r_frame_rate"], "60/1");
  EXPECT_EQ(info["nb_read_packets"], "30");
  // The two files have different names and are made one after the other, so equal bytes also
  // require that neither the name nor the time of writing gets into the file.
  EXPECT_TRUE(readText(dir / "named.mp4") == readText(dir / "given.mp4"))
      << "--for video-site made another file than --fps 60 --scale 9";
}

TEST(AnimatedPng, ShowsEachPictureForItsTimeInSeventiethsOfASecond) {
  const Capture capture = captureShow({});
  ScratchDir dir;
  const RunResult r = runIntro({"--record", "show.png", "--raw"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Delays are read in units of 1/70 s, so starts[n] is the record at which frame n appears. A
  // picture that stays on screen can be one long frame, so there may be fewer frames than records.
  const ApngFrames apng = readApngFrames(readText(dir / "show.png"), 70);
  ASSERT_TRUE(apng.ok) << apng.problem;
  const std::vector<std::uint32_t>& starts = apng.starts;
  // The 320x200 pictures have pixels 5 wide and 6 high, which pHYs cannot say so that both the
  // PNG rules and FFmpeg (which reads its numbers the other way round) agree: it is left out.
  EXPECT_FALSE(apng.hasPhys);
  EXPECT_EQ(apng.declared, starts.size());
  EXPECT_EQ(apng.length, kFrames) << "the frames do not last the show and its closing delay";
  std::uint32_t firstBad = UINT32_MAX;
  const std::uint32_t decoded = readFrames(
      {"ffmpeg", "-v", "error", "-i", dir / "show.png", "-fps_mode", "passthrough", "-f",
       "rawvideo", "-pix_fmt", "rgb24", "-"},
      64000 * 3, [&](std::uint32_t n, const std::vector<std::uint8_t>& f) {
        // A decoded frame beyond the parsed ones has no start to look up; it is skipped here and
        // shows up in the count check afterwards.
        if (n >= starts.size() || firstBad != UINT32_MAX) return;
        if (fnv(f.data(), f.size()) != capture.rgbHashes[std::min(starts[n], show::kFinalRecord)])
          firstBad = n;
      });
  EXPECT_EQ(decoded, starts.size());
  EXPECT_EQ(firstBad, UINT32_MAX) << "frame " << firstBad << " differs from its record";
  // Every record is shown: a record whose picture differs from the one before starts a frame.
  std::size_t next = 0;
  // Both sequences ascend, so one pass is enough: next moves to the first start at or after rec.
  // With starts 0 and 3, a change at record 3 is found, while a change at record 2 fails because
  // the next start is 3. A frame that starts without a change is allowed.
  for (std::uint32_t rec = 1; rec < 4229; ++rec) {
    while (next < starts.size() && starts[next] < rec) ++next;
    if (capture.rgbHashes[rec] != capture.rgbHashes[rec - 1]) {
      ASSERT_TRUE(next < starts.size() && starts[next] == rec)
          << "record " << rec << " is not shown";
    }
  }
}

TEST(Export, RefusesWhatItCannotWriteBeforeAnyWork) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"--record show.avi", "unknown video type \".avi\""},
      {"--record show", "has no extension"},
      {"--record missing/show.mp4", "missing"},
      {"--record taken.mp4", "is a directory"},
      {"--record show.mkv --scale 2", "always 320x200"},
      {"--record show.gif --fps 60", "plays at most 50 frames a second"},
      {"--record show.mp4 --raw", "--raw is for the animated PNG (.png) and the GIF (.gif)"},
      {"--record show.png --raw --scale 2", "--raw is always 320x200 (leave out --scale)"},
      {"--record show.gif --for video-site",
       "--for video-site is for the .mp4 or .webm a video site takes, not the GIF (.gif)"},
      {"--record show.mkv --for video-site", "not the lossless FFV1 video (.mkv)"},
      {"--screenshot r5 shot.jpg", "must end in .png"},
      {"--screenshot r5 missing/shot.png", "missing"},
      {"--screenshot r5 shot.png --raw --scale 2", "leave out --scale"},
      {"--contact-sheet sheet.gif", "must end in .png"},
      {"--contact-sheet taken.mp4",
       "it is a directory; name a file in it, such as taken.mp4/sheet.png"},
      {"--record taken.mp4", "it is a directory; name a file in it, such as taken.mp4/show.mp4"},
      {"--record clips/",
       "the name is a directory's (it ends in \"/\"); name a file in it, such as clips/show.mp4"},
      {"--record clips/..", "it ends in \"..\""},
      {"--screenshot r5 taken.mp4/",
       "it is a directory; name a file in it, such as taken.mp4/shot.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchDir dir;
    // This directory has the name of a video, which sets up the cases that aim at taken.mp4. The
    // folders missing and clips are not created.
    fs::create_directory(dir.path() / "taken.mp4");
    const RunResult r = runIntro(c.args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One line, no progress, and nothing left behind.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The prepared directory must be the only entry, so neither an output, a temporary file nor a
    // newly made folder may remain.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"taken.mp4"});
  }
}

// The program with `args`, started in `dir`.
Launch introIn(const std::vector<std::string>& args, const fs::path& dir) {
  Launch launch = launchOf({INTRO_EXECUTABLE});
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  // Relative output names resolve against this folder, which is where the tests then look for
  // files.
  launch.workingDir = dir.string();
  return launch;
}

TEST(Export, AnInterruptedRecordingLeavesNoFile) {
  const std::vector<std::vector<std::string>> runs{{"--record", "show.mkv"},
                                                   {"--record", "show.mp4", "--scale", "1"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args[1]);
    ScratchDir dir;
    ChildProcess intro(introIn(args, dir.path()));
    // Wait for the temporary file to appear: the recording is under way.
    bool started = false;
    for (int i = 0; i < 6000 && !started; ++i) {
      // A result of 0 already counts as started, since the file may exist before it has any bytes;
      // a negative one means it is not there yet.
      started = temporaryBytes(intro.pid(), dir.path().string(), args[1]) >= 0;
      if (!started) intro.readSome(5);
    }
    ASSERT_TRUE(started) << intro.err;
    intro.signal(SIGINT);
    // The expected code is 128 + 2 = 130, the shell's convention for a program ended by SIGINT.
    EXPECT_EQ(intro.waitExit(60000), 128 + SIGINT) << intro.err;
    EXPECT_TRUE(dir.names().empty());
    EXPECT_NE(intro.err.find("interrupted; no file was left behind"), std::string::npos)
        << intro.err;
  }
}

TEST(Export, ShowsProgressOnATerminal) {
  ScratchDir dir;
  int master = -1;
  int slave = -1;
  // A pseudo-terminal is needed because progress is shown only when standard error is a terminal,
  // as the lossless test checks from the other side. The program writes to the slave end and the
  // test reads the master.
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Launch launch = introIn({"--record", "show.mkv"}, dir.path());
  launch.stderrFd = slave;
  // The child has its own copy of the slave once it is started, so the parent closes this one
  // next. While it stayed open, the read loop would wait forever after the program ended.
  ChildProcess intro(launch);
  ::close(slave);
  std::string out;
  char buf[4096];
  // The output has to be drained before waiting for the exit: a terminal's buffer is small, and a
  // program blocked on a full one would never finish.
  for (;;) {
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has closed the terminal
    out.append(buf, std::size_t(n));
  }
  ::close(master);
  EXPECT_EQ(intro.waitExit(600000), 0) << out;
  EXPECT_NE(out.find("\rintro: recording show.mkv: frame "), std::string::npos) << out;
  EXPECT_NE(out.find("of 4766 ("), std::string::npos) << out;
  EXPECT_NE(out.find(" left"), std::string::npos) << out;
  // The progress line is wiped, and the summary is what stays on the terminal.
  const auto summary = out.rfind("intro: wrote show.mkv: ");
  ASSERT_NE(summary, std::string::npos) << out;
  // Searching from the summary onward ignores the earlier progress text and checks only that none
  // was drawn after it.
  EXPECT_EQ(out.find("retrace", summary), std::string::npos) << out;
  EXPECT_EQ(out.back(), '\n') << out;
}

// A small tmpfs of our own: a full disk and a read-only folder. Needs the right to mount.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, const char* options) : where_(where) {
    // Without the right to mount, this fails and mounted() stays false, which lets the tests skip.
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
    // mount(2) takes read-only as a flag, so options that begin with "ro" lead to a second call
    // that remounts the file system with MS_RDONLY. mounted() is then true only if both calls
    // succeeded.
    if (mounted_ && std::string(options).find("ro") == 0) {
      mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    }
  }
  ~SmallDisk() {
    // MNT_DETACH unhooks the mount even if something still uses it. The tests declare the disk
    // after the scratch folder, so it is unmounted before that folder is cleaned up.
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST(Export, AFullDiskLeavesNoFileAndSaysSo) {
  ScratchDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directory(disk);
  // 16 KB is too little for any of the four outputs below, so each run has to hit the limit while
  // writing.
  SmallDisk small(disk, "size=16k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  for (const char* args : {"--record show.mkv", "--record show.mp4 --scale 1",
                           "--screenshot r2100 shot.png", "--contact-sheet sheet.png"}) {
    SCOPED_TRACE(args);
    const RunResult r = runIntro(args, disk);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    // Checked after each run, this also means the next one starts with all the space free again
    // and fails by its own output.
    EXPECT_TRUE(fs::is_empty(disk));
  }
}

TEST(Export, AReadOnlyFolderIsRefusedBeforeAnyWork) {
  ScratchDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directory(disk);
  SmallDisk small(disk, "ro,size=64k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a read-only tmpfs here (needs root)";
  for (const char* args :
       {"--record show.mp4", "--screenshot r5 shot.png", "--contact-sheet s.png"}) {
    SCOPED_TRACE(args);
    const RunResult r = runIntro(args, disk);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // This is the system's own text for EROFS, so the message must pass on the real cause and not
    // just say that writing failed.
    EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(disk));
  }
}

}  // namespace
