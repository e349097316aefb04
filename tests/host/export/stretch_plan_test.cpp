// How many encoders encode a video's stretches at once, and on how many threads: never more
// threads than asked for, the encoders within the memory they may hold, and the configurations
// the export's figures were measured with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/export/stretches.hpp"
#include "host/export/video_formats.hpp"

namespace {

using exporter::kVideoFormats;
using exporter::StretchThreads;
using exporter::VideoFormat;
using exporter::VideoKind;
using exporter::VideoPlan;

const VideoFormat& formatOf(VideoKind kind) {
  return *std::find_if(kVideoFormats.begin(), kVideoFormats.end(),
                       [&](const VideoFormat& f) { return f.kind == kind; });
}

VideoPlan planOf(const VideoFormat& format, int scale, int threads) {
  VideoPlan plan;
  plan.format = &format;
  plan.scale = scale;
  plan.width = 320 * scale;
  plan.height = 240 * scale;
  plan.threads = threads;
  plan.settingsThreads = threads;
  return plan;
}

std::uint64_t memoryOf(const VideoPlan& plan, int encoders, int threadsEach) {
  const auto pixels = std::uint64_t(plan.width) * std::uint64_t(plan.height);
  return std::uint64_t(encoders) * pixels *
         (std::uint64_t(plan.format->encoderBytesPerPixel) +
          std::uint64_t(plan.format->threadBytesPerPixel) * std::uint64_t(threadsEach));
}

TEST(StretchThreads, NeverMoreThreadsThanAskedNorMoreMemoryThanAllowed) {
  for (const VideoFormat& format : kVideoFormats) {
    if (format.writer != exporter::VideoWriter::stretches) continue;
    for (int scale = 1; scale <= 9; ++scale) {
      for (int threads = 1; threads <= 40; ++threads) {
        const VideoPlan plan = planOf(format, scale, threads);
        SCOPED_TRACE(std::string(format.extensions[0]) + " at scale " + std::to_string(scale) +
                     " on " + std::to_string(threads) + " threads");
        const StretchThreads p = exporter::stretchThreads(plan);
        ASSERT_GE(p.encoders, 1);
        ASSERT_GE(p.threadsEach, 1);
        ASSERT_GE(p.lookaheadThreads, 0);
        EXPECT_LE(p.encoders * (p.threadsEach + p.lookaheadThreads), threads);
        EXPECT_LE(p.lookaheadThreads, p.threadsEach);
        if (format.lookaheadThreads.list == nullptr) {
          EXPECT_EQ(p.lookaheadThreads, 0);
        }
        // Slices only where two encoders of two frame threads each would not fit.
        const bool framesTooLarge = memoryOf(plan, 2, 2) > exporter::kEncoderMemoryBytes;
        EXPECT_EQ(p.sliced, format.slicedThreads.list != nullptr && framesTooLarge);
        if (p.sliced) {
          // Encoders that share each picture among their threads hold one picture in work
          // whatever their threads: as many as fit in the budget, at most eight slices each.
          ASSERT_NE(format.slicedThreads.list, nullptr);
          EXPECT_EQ(p.lookaheadThreads, 0);
          EXPECT_LE(p.threadsEach, 8);
          const std::uint64_t each = std::uint64_t(plan.width) * std::uint64_t(plan.height) *
                                     std::uint64_t(format.slicedBytesPerPixel);
          if (p.encoders > 1) {
            EXPECT_LE(std::uint64_t(p.encoders) * each, exporter::kEncoderMemoryBytes);
          }
          continue;
        }
        // The encoders' memory: the budget, or, for a format that cannot share a picture among
        // its threads, one encoder of up to four threads where that is more.
        const std::uint64_t allowed =
            format.slicedThreads.list != nullptr
                ? exporter::kEncoderMemoryBytes
                : std::max(exporter::kEncoderMemoryBytes, memoryOf(plan, 1, std::min(threads, 4)));
        EXPECT_LE(memoryOf(plan, p.encoders, p.threadsEach), allowed);
        // Nothing left idle that would fit: one more thread each, where there are threads for
        // it, would not.
        if (p.encoders * (p.threadsEach + 1) <= threads) {
          EXPECT_GT(memoryOf(plan, p.encoders, p.threadsEach + 1), allowed);
        }
      }
    }
  }
}

TEST(StretchThreads, PlansTheMeasuredConfigurations) {
  struct Case {
    VideoKind kind;
    int scale;
    int threads;
    StretchThreads expected;
    const char* measured;
  };
  const Case cases[] = {
      {VideoKind::mp4, 5, 14, {2, 4, 3}, "the default .mp4: 468 MB"},
      {VideoKind::mp4, 5, 2, {1, 2, 0}, "--threads 2"},
      {VideoKind::mp4, 9, 14, {1, 8, 0, true}, "2880x2160: one encoder of eight slices, 419 MB"},
      {VideoKind::mp4, 2, 14, {7, 2, 0}, "640x480"},
      {VideoKind::webm, 5, 14, {2, 7, 0}, "the default .webm: 18 s, 473 MB"},
      {VideoKind::mp4, 5, 1, {1, 1, 0}, "one thread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.measured);
    const StretchThreads p = exporter::stretchThreads(planOf(formatOf(c.kind), c.scale, c.threads));
    EXPECT_EQ(p.encoders, c.expected.encoders);
    EXPECT_EQ(p.threadsEach, c.expected.threadsEach);
    EXPECT_EQ(p.lookaheadThreads, c.expected.lookaheadThreads);
    EXPECT_EQ(p.sliced, c.expected.sliced);
  }
}

// Without --threads each encoder is set up for kSettingsThreads on every machine: fewer
// processors only mean fewer encoders at once (at least one), which leaves the file as it was.
TEST(StretchThreads, EncodersSetUpAloneOfTheProcessors) {
  for (const VideoFormat& format : kVideoFormats) {
    if (format.writer != exporter::VideoWriter::stretches) continue;
    for (int scale = 1; scale <= 9; ++scale) {
      VideoPlan plan = planOf(format, scale, exporter::kSettingsThreads);
      const StretchThreads reference = exporter::stretchThreads(plan);
      for (int processors = 1; processors <= 40; ++processors) {
        SCOPED_TRACE(std::string(format.extensions[0]) + " at scale " + std::to_string(scale) +
                     " on " + std::to_string(processors) + " processors");
        plan.threads = processors;
        const StretchThreads p = exporter::stretchThreads(plan);
        EXPECT_EQ(p.threadsEach, reference.threadsEach);
        EXPECT_EQ(p.lookaheadThreads, reference.lookaheadThreads);
        EXPECT_EQ(p.sliced, reference.sliced);
        EXPECT_GE(p.encoders, 1);
        EXPECT_LE(p.encoders, reference.encoders);
        EXPECT_LT((p.encoders - 1) * (p.threadsEach + p.lookaheadThreads), processors)
            << "an encoder more than the processors need";
      }
    }
  }
}

}  // namespace
