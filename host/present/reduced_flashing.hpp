// Reduced flashing: a picture filter that takes the flashes out of the stretches of a sequence
// that flash, and leaves every other picture as it is.
//
// The sequence is known before it plays (the show is deterministic), so the filter works from a
// plan made by playing it ahead:
//
// 1. The flash analyser counts the flashes of every second. Where a second has more flashes than
//    the goal (two) the records inside it at which pixels went through a transition are the ones
//    to change; records closer together than a second join one stretch, and each stretch grows by
//    the smoothing's reach on both sides so that it starts and ends gently, and on over the
//    records next to it where more than half the picture still alternates (its light turns back
//    at each record, FlashCounts::pixelsTurningBack): the same flicker below the threshold of a
//    flash, as a fade whose every other picture is black.
// 2. Inside a stretch each pixel shows the mean of its light (linear, per component) over the
//    records around it, weighted by a triangle of 31 records (about 0.44 s): alternations faster
//    than that blend into their mean (a black and white strobe becomes a steady grey of half the
//    light), slower changes (a fade) stay as they were, and a pixel that does not change keeps its
//    colour exactly. The mean is taken from the records as the sequence shows them, not from the
//    pictures handed to the filter, so a record looks the same whatever came before it: after a
//    seek, a step back or a skipped picture.
//
// Everything outside the stretches is handed on untouched.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "assets/data_files.hpp"
#include "host/present/filter.hpp"
#include "host/present/flash_analyser.hpp"
#include "host/present/picture.hpp"

namespace records {
class Store;
}

namespace present {

// Plays a sequence: calls `visit` with each picture in order from the first (the record number is
// the count of pictures before it) until the sequence ends or `visit` returns false.
using PictureVisitor = std::function<bool(const Picture& picture)>;
using PictureSource = std::function<void(const PictureVisitor& visit)>;

// The show's records as the colour table shows them, on the virtual clock.
PictureSource showPictures(const assets::DataFiles& files);
// The same records read from the record store (store_pictures.cpp), as far as it is filled when
// each pass begins, each picture with its changes from the one before (Picture::indicesXorBefore),
// which the flash analyser uses to skip what did not change. The store must outlive the source.
PictureSource storePictures(const records::Store& store);

class FlashPlan {
 public:
  // Records [first, end) that the filter changes.
  struct Stretch {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
  };

  // The half width of the smoothing: the records that a reduced picture is the mean of lie at
  // most this far from it.
  static constexpr std::uint32_t kReach = 15;

  // Plans for the sequence that `source` plays (twice: to count, then to keep the records that
  // the stretches need).
  static std::shared_ptr<const FlashPlan> of(const PictureSource& source);

  // The same in two halves, for a host that counts in one place and keeps in another (the page
  // counts in its worker, beside the record store's fill, and keeps from the store):
  // - the stretches of the sequence that `source` plays, from the flash analyser's count of all of
  //   it (the costly half);
  struct Stretches {
    std::vector<Stretch> stretches;
    std::uint32_t records = 0;  // in the sequence
  };
  static Stretches stretchesOf(const PictureSource& source);
  // The same from the flash analyser's counts of every record of a sequence.
  static Stretches stretchesOf(const std::vector<FlashCounts>& counts);
  // - or as the count goes on (a host that shows reduced flashing before the count is whole): the
  //   stretches found in the counts of a sequence's first records that the count of the whole
  //   sequence, of `records` records, has too, and the end of what is settled: every record before
  //   `end` is in one of these stretches or in none of the whole sequence's. Once every record is
  //   counted, they are all the stretches and `end` is `records`.
  struct Settled {
    Stretches stretches;  // stretches.records: the whole sequence's
    std::uint32_t end = 0;
  };
  static Settled settledOf(const std::vector<FlashCounts>& counts, std::uint32_t records);
  // - the plan of those stretches, keeping the records they need: `play(first, end, visit)` plays
  //   records [first, end) of the sequence, as a source does from the first.
  using PictureRange =
      std::function<void(std::uint32_t first, std::uint32_t end, const PictureVisitor& visit)>;
  static std::shared_ptr<const FlashPlan> of(const Stretches& stretches, const PictureRange& play);
  // The end of the records that plan plays (each stretch's means take in the records up to kReach
  // beyond it, within the sequence); 0 for no stretch. A host that keeps them from a store still
  // filling waits until the store has these.
  static std::uint32_t keptEndOf(const Stretches& stretches);

  const std::vector<Stretch>& stretches() const { return stretches_; }
  std::uint32_t records() const { return records_; }  // in the sequence planned for
  std::uint32_t recordsTouched() const;
  bool touches(std::uint32_t record) const;

  // The reduced picture of `record`, which the plan touches.
  void reduce(std::uint32_t record, RgbPicture& out) const;

  struct Kept;  // a record as the sequence showed it

 private:
  struct KeptStretch {
    std::uint32_t first = 0;  // the record of kept.front()
    std::vector<std::shared_ptr<const Kept>> kept;
  };

  static std::shared_ptr<FlashPlan> planOf(const Stretches& found);
  std::uint32_t keptEnd(std::size_t stretch) const;  // the end of the records kept for it

  std::vector<Stretch> stretches_;
  std::vector<KeptStretch> kept_;  // one for each stretch, reaching kReach beyond it
  std::uint32_t records_ = 0;
};

// The count of a sequence's flashes made as its pictures come, one at a time, and the stretches
// settled so far (FlashPlan::settledOf).
class FlashCount {
 public:
  explicit FlashCount(std::uint32_t records) : records_(records) {}
  void add(const Picture& picture) { counts_.push_back(analyser_.add(picture)); }
  std::uint32_t counted() const { return static_cast<std::uint32_t>(counts_.size()); }
  FlashPlan::Settled settled() const { return FlashPlan::settledOf(counts_, records_); }
  // The sequence ended with the records counted: its stretches, all settled.
  FlashPlan::Settled whole() const { return FlashPlan::settledOf(counts_, counted()); }

 private:
  FlashAnalyser analyser_;
  std::vector<FlashCounts> counts_;
  std::uint32_t records_;
};

class ReducedFlashing final : public PictureFilter {
 public:
  explicit ReducedFlashing(std::shared_ptr<const FlashPlan> plan) : plan_(std::move(plan)) {}
  void apply(std::uint32_t record, RgbPicture& picture) override;
  const FlashPlan& plan() const { return *plan_; }

 private:
  std::shared_ptr<const FlashPlan> plan_;
};

}  // namespace present
