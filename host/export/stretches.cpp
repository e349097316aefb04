#include "host/export/stretches.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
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

// The pictures of a worker's stretches, read from the record store (the show run once for all
// of them): the cursor goes on from one record of a stretch to the next, and to the first of the
// next stretch the worker takes.
class StretchPictures {
 public:
  explicit StretchPictures(const StretchJob& job)
      : job_(job), filler_(job.plan), pipeline_(job.plan), cursor_(job.store) {}

  // Each picture of `stretch` in turn, in a buffer from `bufferFor()` (nullptr: stop), handed to
  // `show(buffer, first, end)` with the frames [first, end) of the stretch that show it. Returns
  // false when stopped before the stretch's last picture.
  template <typename BufferFor, typename Show>
  bool make(const std::stop_token& stop, const Stretch& stretch, BufferFor&& bufferFor,
            Show&& show) {
    const std::string& path = job_.path;
    std::uint32_t f = stretch.first;
    for (std::uint32_t number = job_.plan.schedule.recordOf(f); f < stretch.end; ++number) {
      if (stopping(stop)) return false;
      if (number > show::kFinalRecord)
        throw host::UserError("cannot record to " + path + ": the show ended before frame " +
                              std::to_string(f));
      const FrameRange frames = job_.plan.schedule.framesOf(number);
      if (frames.empty() || frames.end <= f) continue;  // not shown at this rate, or before
      if (!cursor_.moveTo(number))
        throw host::UserError("cannot record to " + path + ": the show ended before record " +
                              std::to_string(number));
      const present::Picture& picture = pipeline_.prepare(cursor_.view(), number);
      AVFrame* buffer = bufferFor();
      if (buffer == nullptr) return false;
      makeWritable(path, *buffer);
      filler_.fill(picture, *buffer);
      const std::uint32_t first = std::max(f, frames.first);
      f = std::min(frames.end, stretch.end);
      show(*buffer, first, f);
    }
    return true;
  }

 private:
  const StretchJob& job_;
  PictureFiller filler_;
  PlanPipeline pipeline_;
  records::Cursor cursor_;
};

// One encoder after another, each for a stretch, opened at its first picture and drained and
// closed after its last.
class StretchEncoder {
 public:
  explicit StretchEncoder(StretchJob& job) : job_(job), packet_(allocatePacket(job.path)) {}

  // Frames [first, end) of `stretch`, all showing `picture`.
  void encode(Stretch& stretch, AVFrame& picture, std::uint32_t first, std::uint32_t end) {
    const std::string& path = job_.path;
    if (!encoder_) open();
    for (std::uint32_t f = first; f < end; ++f) {
      if (f > first) makeWritable(path, picture);
      picture.pts = f;  // each encoder opens its stretch with a key frame
      encodeFrame(path, *encoder_, &picture, *packet_, [&](AVPacket& p) { keep(stretch, p); });
      stretch.done.store(f + 1 - stretch.first);
    }
  }

  // The stretch has had all its pictures.
  void finish(Stretch& stretch) {
    if (encoder_)
      encodeFrame(job_.path, *encoder_, nullptr, *packet_, [&](AVPacket& p) { keep(stretch, p); });
    encoder_.reset();
    stretch.finished.store(true);
  }

 private:
  void open() {
    const std::string& path = job_.path;
    encoder_ = openEncoder(path, job_.plan, job_.threads.threadsEach, job_.threads.lookaheadThreads,
                           job_.globalHeader, job_.threads.sliced);
    if (std::size_t(encoder_->extradata_size) != job_.headers.size() ||
        !std::equal(job_.headers.begin(), job_.headers.end(), encoder_->extradata))
      throw host::UserError("cannot record to " + path +
                            ": the encoder gave different stream headers to parts of the show, "
                            "which then cannot be joined");
  }

  void keep(Stretch& stretch, AVPacket& p) {
    Packet kept(av_packet_alloc());
    if (!kept) fail(job_.path, "out of memory", AVERROR(ENOMEM));
    av_packet_move_ref(kept.get(), &p);
    stretch.packets.push_back(std::move(kept));
  }

  StretchJob& job_;
  CodecContext encoder_;
  const Packet packet_;
};

// One worker's stretches, made into pictures and encoded on the worker's thread, one picture
// buffer for all.
void encodeStretches(const std::stop_token& stop, StretchJob& job) {
  StretchPictures pictures(job);
  StretchEncoder encoder(job);
  Frame buffer;
  for (Stretch* stretch = job.take(); stretch != nullptr; stretch = job.take()) {
    const bool complete = pictures.make(
        stop, *stretch,
        [&] {
          if (!buffer) buffer = makeFrame(job.path, job.plan);
          return buffer.get();
        },
        [&](AVFrame& picture, std::uint32_t first, std::uint32_t end) {
          encoder.encode(*stretch, picture, first, end);
        });
    if (!complete) return;
    encoder.finish(*stretch);
  }
}

// What goes from the thread that makes a worker's pictures to the one that encodes them: the
// pictures made, in order, and the buffers free to fill.
struct PictureHandoff {
  // Frames [first, end) of `stretch` show `picture`; with no picture, the stretch has had all of
  // them; with no stretch, there are no more.
  struct Item {
    Stretch* stretch = nullptr;
    AVFrame* picture = nullptr;
    std::uint32_t first = 0;
    std::uint32_t end = 0;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Item> made;
  std::vector<AVFrame*> free;
  bool abandoned = false;  // the encoding side has stopped and takes no more

  // Waits until `ready()` or a stop; returns whether it is ready. The wait wakes now and then to
  // see an interrupt, which does not notify.
  template <typename Ready>
  bool waitFor(std::unique_lock<std::mutex>& held, const std::stop_token& stop, Ready&& ready) {
    while (!ready()) {
      if (stopping(stop)) return false;
      changed.wait_for(held, std::chrono::milliseconds(20));
    }
    return true;
  }

  void put(const Item& item) {
    {
      const std::lock_guard held(lock);
      made.push_back(item);
    }
    changed.notify_all();
  }
};

// The pictures the encoding side can have waiting, made ahead, beside the one it encodes.
constexpr int kPicturesAhead = 2;

// One worker's stretches with the pictures made on a thread of their own, ahead of the encoder,
// so that the encoder's thread does only the encoder's work (for an encoder whose own threads
// wait on that work).
void encodeStretchesWithPicturesAhead(const std::stop_token& stop, StretchJob& job) {
  std::vector<Frame> buffers;
  PictureHandoff handoff;
  for (int i = 0; i < kPicturesAhead + 1; ++i) {
    buffers.push_back(makeFrame(job.path, job.plan));
    handoff.free.push_back(buffers.back().get());
  }
  auto makeAll = [&] {
    try {
      StretchPictures pictures(job);
      for (Stretch* stretch = job.take(); stretch != nullptr; stretch = job.take()) {
        const bool complete = pictures.make(
            stop, *stretch,
            [&]() -> AVFrame* {
              std::unique_lock held(handoff.lock);
              if (!handoff.waitFor(held, stop,
                                   [&] { return handoff.abandoned || !handoff.free.empty(); }) ||
                  handoff.abandoned)
                return nullptr;
              AVFrame* buffer = handoff.free.back();
              handoff.free.pop_back();
              return buffer;
            },
            [&](AVFrame& picture, std::uint32_t first, std::uint32_t end) {
              handoff.put({stretch, &picture, first, end});
            });
        if (!complete) break;
        handoff.put({stretch, nullptr});
      }
    } catch (const std::exception& e) {
      job.failed(e.what());
    }
    handoff.put({});
  };
  // Whatever way the encoding side leaves, the making side is told to stop and is joined.
  struct Abandon {
    PictureHandoff& handoff;
    ~Abandon() {
      {
        const std::lock_guard held(handoff.lock);
        handoff.abandoned = true;
      }
      handoff.changed.notify_all();
    }
  };
  StretchEncoder encoder(job);
  std::jthread maker;
  try {
    maker = std::jthread(makeAll);
  } catch (const std::system_error&) {
    // No thread to make the pictures on: this one makes them too.
    encodeStretches(stop, job);
    return;
  }
  const Abandon abandon{handoff};
  for (;;) {
    PictureHandoff::Item item;
    {
      std::unique_lock held(handoff.lock);
      if (!handoff.waitFor(held, stop, [&] { return !handoff.made.empty(); })) return;
      item = handoff.made.front();
      handoff.made.pop_front();
    }
    if (item.stretch == nullptr) return;
    if (item.picture == nullptr) {
      encoder.finish(*item.stretch);
      continue;
    }
    encoder.encode(*item.stretch, *item.picture, item.first, item.end);
    {
      const std::lock_guard held(handoff.lock);
      handoff.free.push_back(item.picture);
    }
    handoff.changed.notify_all();
  }
}

void stretchWorker(const std::stop_token& stop, StretchJob& job) {
  try {
    if (job.threads.picturesAhead)
      encodeStretchesWithPicturesAhead(stop, job);
    else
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
            .sliced = true,
            .picturesAhead = true};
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
