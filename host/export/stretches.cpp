#include "host/export/stretches.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "host/export/encoder.hpp"
#include "host/export/muxer.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"
#include "show/timeline.hpp"

namespace exporter {
namespace {

constexpr std::uint32_t kStretchFrames = 256;
constexpr int kMaxSlices = 8;

// One stretch of the video: frames [first, end) encoded on their own, packets kept in memory.
struct Stretch {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  std::vector<Packet> packets;
  std::atomic<std::uint32_t> done{0};  // frames handed to the encoder
  std::atomic<bool> finished{false};   // and every packet taken out
};

// What the encoders share: the work, the queue, the first error and the one stop for all of them.
struct StretchJob {
  const std::string& path;
  const VideoPlan& plan;
  const records::Store& store;               // the whole show
  const std::vector<std::uint8_t>& headers;  // the stream headers every stretch must share
  bool globalHeader;
  StretchThreads threads;
  std::vector<std::unique_ptr<Stretch>>& stretches;
  std::atomic<std::size_t> next{0};
  std::stop_source stop{};
  std::mutex errorLock{};
  std::string error{};

  // The next stretch nobody has taken, or nullptr. They are taken in order.
  Stretch* take() {
    const std::size_t i = next.fetch_add(1);
    return i < stretches.size() ? stretches[i].get() : nullptr;
  }

  // Keeps the first error and stops every encoder.
  void failed(const std::string& what) {
    {
      const std::lock_guard lock(errorLock);
      if (error.empty()) error = what;
    }
    stop.request_stop();
  }
};

bool stopping(const std::stop_token& stop) {
  return stop.stop_requested() || host::interruptRequested();
}

// One worker's stretches, each with an encoder of its own, their pictures read from the record
// store (the show run once for all of them): a worker's cursor goes on from one record of its
// stretch to the next, and to the first of the next stretch it takes.
void encodeStretches(const std::stop_token& stop, StretchJob& job) {
  const std::string& path = job.path;
  Stretch* stretch = job.take();
  if (stretch == nullptr) return;
  CodecContext encoder;  // open from a stretch's first frame to its last
  Frame frame;
  const Packet packet = allocatePacket(path);
  PictureFiller filler(job.plan);
  PlanPipeline pipeline(job.plan);
  records::Cursor cursor(job.store);
  auto keep = [&](AVPacket& p) {
    Packet kept(av_packet_alloc());
    if (!kept) fail(path, "out of memory", AVERROR(ENOMEM));
    av_packet_move_ref(kept.get(), &p);
    stretch->packets.push_back(std::move(kept));
  };
  auto openStretch = [&] {
    encoder = openEncoder(path, job.plan, job.threads.threadsEach, job.threads.lookaheadThreads,
                          job.globalHeader, job.threads.sliced);
    if (std::size_t(encoder->extradata_size) != job.headers.size() ||
        !std::equal(job.headers.begin(), job.headers.end(), encoder->extradata))
      throw host::UserError("cannot record to " + path +
                            ": the encoder gave different stream headers to parts of the show, "
                            "which then cannot be joined");
    if (!frame) frame = makeFrame(path, *encoder);
  };
  while (stretch != nullptr) {
    std::uint32_t f = stretch->first;
    for (std::uint32_t number = job.plan.schedule.recordOf(f); f < stretch->end; ++number) {
      if (stopping(stop)) return;
      if (number > show::kFinalRecord)
        throw host::UserError("cannot record to " + path + ": the show ended before frame " +
                              std::to_string(f));
      const FrameRange frames = job.plan.schedule.framesOf(number);
      if (frames.empty() || frames.end <= f) continue;  // not shown at this rate, or before
      if (!cursor.moveTo(number))
        throw host::UserError("cannot record to " + path + ": the show ended before record " +
                              std::to_string(number));
      const present::Picture& picture = pipeline.prepare(cursor.view(), number);
      if (!encoder) openStretch();
      makeWritable(path, *frame);
      filler.fill(picture, *frame);
      const std::uint32_t end = std::min(frames.end, stretch->end);
      for (f = std::max(f, frames.first); f < end; ++f) {
        if (f > frames.first) makeWritable(path, *frame);
        frame->pts = f;  // each encoder opens its stretch with a key frame
        encodeFrame(path, *encoder, frame.get(), *packet, keep);
        stretch->done.store(f + 1 - stretch->first);
      }
    }
    encodeFrame(path, *encoder, nullptr, *packet, keep);
    encoder.reset();
    stretch->finished.store(true);
    stretch = job.take();
  }
}

void stretchWorker(const std::stop_token& stop, StretchJob& job) {
  try {
    encodeStretches(stop, job);
  } catch (const std::exception& e) {
    job.failed(e.what());
  }
}

// The threads that encode: on every way out they are told to stop (those that are done have
// returned already) and joined.
struct Crew {
  std::stop_source& stop;
  std::vector<std::jthread> threads;
  ~Crew() { stop.request_stop(); }
};

// The encoders and their threads for `threads` threads in all.
StretchThreads planFor(const VideoPlan& plan, int threads) {
  const VideoFormat& format = *plan.format;
  const auto pixels = std::uint64_t(plan.width) * std::uint64_t(plan.height);
  auto memory = [&](int encoders, int threadsEach) {
    return std::uint64_t(encoders) * pixels *
           (std::uint64_t(format.encoderBytesPerPixel) +
            std::uint64_t(format.threadBytesPerPixel) * std::uint64_t(threadsEach));
  };
  threads = std::max(1, threads);
  // Where the format can share each picture among an encoder's threads (x264's slices), it does
  // so only for pictures too large for two encoders of two threads each of their own (frame
  // threads) to fit in the budget, as at 2880x2160: an encoder on slices holds one picture in
  // work whatever its threads, so as many encoders as fit (at most eight) share the threads, at
  // most kMaxSlices each. Elsewhere frame threads are faster on a busy machine, where each picture
  // on slices waits for its slowest slice (the default .mp4 back to back at a load average of 35
  // to 44: 19.5 to 40.8 s against 28.7 to 50.9 s; at 2880x2160 on 15 threads 42.8 s for 10 s of
  // video, on 8 21.2 s), for the same processor time, and their files are 5% smaller.
  if (format.slicedThreads.list != nullptr && memory(2, 2) > kEncoderMemoryBytes) {
    const std::uint64_t each = pixels * std::uint64_t(format.slicedBytesPerPixel);
    int encoders = std::clamp(threads / 2, 1, 8);
    while (encoders > 1 && std::uint64_t(encoders) * each > kEncoderMemoryBytes) --encoders;
    return {.encoders = encoders,
            .threadsEach = std::min(std::max(1, threads / encoders), kMaxSlices),
            .lookaheadThreads = 0,
            .sliced = true};
  }
  // What the encoders may hold at once; for a format that cannot share a picture among its
  // threads, where one encoder of four threads needs more (the largest pictures take four times as
  // long on one thread), that much.
  const std::uint64_t budget = format.slicedThreads.list != nullptr
                                   ? kEncoderMemoryBytes
                                   : std::max(kEncoderMemoryBytes, memory(1, std::min(threads, 4)));
  // As many encoders as fit beside each other with two threads each (independent stretches keep
  // the threads busier than one encoder's), at most eight; then as many threads each as the
  // budget and the threads allow. Where the format can, the threads of its share that an encoder
  // cannot hold the pictures for look ahead instead, up to as many as it encodes on (more only
  // wait on each other).
  StretchThreads planned;
  planned.encoders = std::clamp(threads / 2, 1, 8);
  while (planned.encoders > 1 && memory(planned.encoders, 2) > budget) --planned.encoders;
  const int share = std::max(1, threads / planned.encoders);
  planned.threadsEach = share;
  while (planned.threadsEach > 1 && memory(planned.encoders, planned.threadsEach) > budget)
    --planned.threadsEach;
  if (format.lookaheadThreads.list != nullptr)
    planned.lookaheadThreads = std::min(share - planned.threadsEach, planned.threadsEach);
  return planned;
}

}  // namespace

StretchThreads stretchThreads(const VideoPlan& plan) {
  StretchThreads planned = planFor(plan, plan.settingsThreads);
  // As many encoders at once as the threads need, the last one perhaps on fewer than its own.
  const int each = planned.threadsEach + planned.lookaheadThreads;
  planned.encoders = std::clamp((std::max(1, plan.threads) + each - 1) / each, 1, planned.encoders);
  return planned;
}

std::string encodeInStretches(const std::string& path, const VideoPlan& plan,
                              const assets::DataFiles& files, const Progress& progress) {
  Muxer muxer(path, plan);
  const StretchThreads planned = stretchThreads(plan);
  // The stream headers, from an encoder set up as every stretch's will be.
  std::vector<std::uint8_t> headers;
  {
    const CodecContext probe =
        openEncoder(path, plan, planned.threadsEach, planned.lookaheadThreads,
                    muxer.wantsGlobalHeader(), planned.sliced);
    headers.assign(probe->extradata, probe->extradata + std::max(0, probe->extradata_size));
    muxer.start(*probe);
  }

  const std::uint32_t total = plan.schedule.frameCount();
  std::vector<std::unique_ptr<Stretch>> stretches;
  const std::uint32_t count = (total + kStretchFrames - 1) / kStretchFrames;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto s = std::make_unique<Stretch>();
    s->first = std::uint32_t(std::uint64_t{total} * i / count);
    s->end = std::uint32_t(std::uint64_t{total} * (i + 1) / count);
    stretches.push_back(std::move(s));
  }
  // The show runs once, into the record store (about 0.15 s), before the encoders start: filled
  // while they ran, it was starved of processor time by them and held them up (about 4 s more
  // for the whole show at 15 threads).
  records::Store store;
  records::fillStore(store, files);
  StretchJob job{path, plan, store, headers, muxer.wantsGlobalHeader(), planned, stretches};
  auto framesDone = [&] {
    std::uint32_t sum = 0;
    for (const auto& s : stretches) sum += s->done.load();
    return sum;
  };
  // The stretches go into the file in order as soon as each is complete, so that only those
  // still waiting for an earlier one stay in memory. Frames are numbered through the whole video,
  // and since each encoder delays its decode times by the same few frames, they rise from one
  // stretch to the next.
  std::size_t written = 0;
  std::int64_t lastDts = INT64_MIN;
  auto writeFinished = [&] {
    for (; written < stretches.size() && stretches[written]->finished.load(); ++written) {
      for (Packet& p : stretches[written]->packets) {
        if (p->dts <= lastDts)
          throw host::UserError("cannot record to " + path +
                                ": the parts of the show do not join in decode order");
        lastDts = p->dts;
        muxer.write(*p);
        p.reset();
      }
      stretches[written]->packets.clear();
    }
  };
  {
    Crew crew{job.stop, {}};
    // The stretches are handed out from one queue, so fewer threads than planned still encode
    // them all; a thread that cannot be started (the system's limit on threads is reached) only
    // means fewer. With none at all there is nothing to do the work.
    for (int i = 0; i < planned.encoders; ++i) {
      try {
        crew.threads.emplace_back(stretchWorker, job.stop.get_token(), std::ref(job));
      } catch (const std::system_error& e) {
        if (crew.threads.empty())
          throw host::UserError("cannot record to " + path +
                                ": cannot start a thread to encode on: " + e.code().message());
        break;
      }
    }
    while (written < stretches.size() && !stopping(job.stop.get_token())) {
      progress(framesDone());
      writeFinished();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  progress(framesDone());
  if (host::interruptRequested()) throw host::Interrupted(muxer.abandon());
  if (!job.error.empty()) throw host::UserError(job.error);
  writeFinished();
  return muxer.finish();
}

}  // namespace exporter
