#include "host/present/reduced_flashing.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/present/colours.hpp"
#include "host/present/flash_analyser.hpp"
#include "host/present/light.hpp"
#include "show/run.hpp"

namespace present {

// A record as the sequence showed it: indices and colours, or a colour per pixel. Consecutive
// records with the same indices share one copy of them.
struct FlashPlan::Kept {
  std::shared_ptr<const std::vector<std::uint8_t>> indices;
  Palette palette{};
  std::shared_ptr<const RgbPicture> rgb;

  std::uint32_t at(std::size_t p) const { return rgb ? (*rgb)[p] : palette[(*indices)[p]]; }
};

namespace {

// Signed, so that offsets from -kHalfWidth to kHalfWidth are plain arithmetic.
constexpr std::int64_t kHalfWidth = FlashPlan::kReach;
// The triangle's weights, kHalfWidth + 1 at the middle down to 1, add up to (kHalfWidth + 1)^2.
constexpr std::uint64_t kWeightSum = (kHalfWidth + 1) * (kHalfWidth + 1);
static_assert(kWeightSum == 256);

constexpr std::uint64_t weightAt(std::int64_t offset) {
  return static_cast<std::uint64_t>(kHalfWidth + 1 - (offset < 0 ? -offset : offset));
}

std::uint32_t meanColour(const std::array<std::uint64_t, 3>& sums) {
  auto component = [&](int c) {
    return std::uint32_t{srgbOfLinear(static_cast<std::uint32_t>(
        (sums[static_cast<std::size_t>(c)] + kWeightSum / 2) / kWeightSum))};
  };
  return 0xFF000000U | (component(0) << 16) | (component(1) << 8) | component(2);
}

void addLight(std::array<std::uint64_t, 3>& sums, std::uint32_t colour, std::uint64_t weight) {
  sums[0] += weight * kLinearLight[redOf(colour)];
  sums[1] += weight * kLinearLight[greenOf(colour)];
  sums[2] += weight * kLinearLight[blueOf(colour)];
}

// Whether most of record r's picture alternates: its light turns back at r over more than half
// the picture (the analyser tells of record r with the picture after it).
bool alternates(const std::vector<FlashCounts>& counts, std::uint32_t r) {
  return r + 1 < counts.size() && counts[r + 1].pixelsTurningBack > display::kPictureBytes / 2;
}

// The records at which the flashes of the seconds over the goal happen, as stretches: each
// second over the goal contributes its records from the first to the last with a pixel in
// transition; stretches less than a second apart join; each then reaches the smoothing's half
// width further on both sides, and on over the records next to it where most of the picture
// still alternates (the same flicker, though under the threshold of a flash: a fade whose every
// other picture is black). With `rawEnds`, also the end of each stretch before it reached
// further (the latest of those it joined), which says whether later records can still change it.
std::vector<FlashPlan::Stretch> stretchesOf(const std::vector<FlashCounts>& counts,
                                            std::vector<std::uint32_t>* rawEnds = nullptr) {
  std::vector<FlashPlan::Stretch> spans;
  const auto n = static_cast<std::uint32_t>(counts.size());
  for (std::uint32_t t = 0; t < n; ++t) {
    if (!counts[t].overGoal()) continue;
    const std::uint32_t from = t + 1 >= kFlashWindowPictures ? t + 1 - kFlashWindowPictures : 0;
    std::uint32_t first = t + 1;
    std::uint32_t last = 0;
    for (std::uint32_t r = from; r <= t; ++r) {
      if (counts[r].pixelsInTransition == 0) continue;
      first = std::min(first, r);
      last = r;
    }
    if (first > last) continue;
    if (!spans.empty() && first <= spans.back().end + kFlashWindowPictures)
      spans.back().end = std::max(spans.back().end, last + 1);
    else
      spans.push_back({first, last + 1});
  }
  std::vector<std::uint32_t> raw;
  for (FlashPlan::Stretch& s : spans) {
    raw.push_back(s.end);
    s.first = s.first > kHalfWidth ? s.first - static_cast<std::uint32_t>(kHalfWidth) : 0;
    s.end = std::min<std::uint32_t>(n, s.end + static_cast<std::uint32_t>(kHalfWidth));
    while (s.first > 0 && alternates(counts, s.first - 1)) --s.first;
    while (s.end < n && alternates(counts, s.end)) ++s.end;
  }
  // Grown, neighbours may now meet.
  std::vector<FlashPlan::Stretch> joined;
  std::vector<std::uint32_t> joinedRaw;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const FlashPlan::Stretch& s = spans[i];
    if (!joined.empty() && s.first <= joined.back().end) {
      joined.back().end = std::max(joined.back().end, s.end);
      joinedRaw.back() = std::max(joinedRaw.back(), raw[i]);
    } else {
      joined.push_back(s);
      joinedRaw.push_back(raw[i]);
    }
  }
  if (rawEnds != nullptr) *rawEnds = std::move(joinedRaw);
  return joined;
}

}  // namespace

PictureSource showPictures(const assets::DataFiles& files) {
  return [&files](const PictureVisitor& visit) {
    Palette palette{};
    show::runVirtualShowWhile(files, [&](const display::RetraceView& view, bool) {
      palette = paletteOf(view.dac);
      return visit(Picture{view.picture.data(), &palette, nullptr});
    });
  };
}

FlashPlan::Stretches FlashPlan::stretchesOf(const PictureSource& source) {
  std::vector<FlashCounts> counts;
  FlashAnalyser analyser;
  source([&](const Picture& p) {
    counts.push_back(analyser.add(p));
    return true;
  });
  return {present::stretchesOf(counts), static_cast<std::uint32_t>(counts.size())};
}

FlashPlan::Stretches FlashPlan::stretchesOf(const std::vector<FlashCounts>& counts) {
  return {present::stretchesOf(counts), static_cast<std::uint32_t>(counts.size())};
}

// Why the stretches found in the first n counts that end early enough are those of the whole
// sequence. The counts of records before n are final (the analyser looks only back), and the
// records from n on can change the stretches only in three ways:
// - a second over the goal ending at t >= n starts its records at t - 69 or later, so it joins a
//   stretch before it only where that stretch's records (before it reached further) end within a
//   second of it: not one whose records ended before n - 139;
// - a stretch reaches on while the records after it alternate, which record n - 1 cannot say
//   about record n; one that stopped before n - 84 stopped at a record that does not alternate;
// - a stretch that begins at n - 69 or later reaches back to n - 84, and on back over the records
//   that alternate, which are all known, down to the lowest such record `reach`; it never passes
//   a stretch's end that stopped at a record that does not alternate, and those before it are
//   apart from it.
// A stretch that qualifies, and every one before it that does, is settled; the first one that does
// not can still grow at its end and join later ones, but its first record is known. Every record
// before the lower of that first record and `reach` is settled: in a settled stretch or in none.
FlashPlan::Settled FlashPlan::settledOf(const std::vector<FlashCounts>& counts,
                                        std::uint32_t records) {
  const auto n = static_cast<std::uint32_t>(counts.size());
  Settled out;
  out.stretches.records = records;
  std::vector<std::uint32_t> rawEnds;
  const std::vector<Stretch> found = present::stretchesOf(counts, &rawEnds);
  if (n >= records) {
    out.stretches.stretches = found;
    out.end = n;
    return out;
  }
  constexpr std::uint32_t kJoinReach = 2 * kFlashWindowPictures - 1;           // 139
  constexpr std::uint32_t kBackReach = kFlashWindowPictures - 1 + kHalfWidth;  // 84
  std::uint32_t reach = n > kBackReach ? n - kBackReach : 0;
  while (reach > 0 && alternates(counts, reach - 1)) --reach;
  out.end = reach;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const bool settled = rawEnds[i] + kJoinReach < n && found[i].end + kBackReach < n;
    if (!settled) {
      out.end = std::min(out.end, found[i].first);
      break;
    }
    out.stretches.stretches.push_back(found[i]);
  }
  return out;
}

namespace {

// Keeps `p` as the next record of `kept`; consecutive records with the same indices share them.
void keep(std::vector<std::shared_ptr<const FlashPlan::Kept>>& kept, const Picture& p,
          std::shared_ptr<const std::vector<std::uint8_t>>& lastIndices) {
  auto k = std::make_shared<FlashPlan::Kept>();
  if (p.indexed()) {
    if (!lastIndices || std::memcmp(lastIndices->data(), p.indices, display::kPictureBytes) != 0)
      lastIndices = std::make_shared<const std::vector<std::uint8_t>>(
          p.indices, p.indices + display::kPictureBytes);
    k->indices = lastIndices;
    k->palette = *p.palette;
  } else {
    k->rgb = std::make_shared<const RgbPicture>(*p.rgb);
  }
  kept.push_back(std::move(k));
}

}  // namespace

std::shared_ptr<FlashPlan> FlashPlan::planOf(const Stretches& found) {
  auto plan = std::make_shared<FlashPlan>();
  plan->records_ = found.records;
  plan->stretches_ = found.stretches;
  // The records each stretch's means take in, kHalfWidth beyond it (within the sequence).
  for (const Stretch& s : plan->stretches_)
    plan->kept_.push_back(
        {s.first > kHalfWidth ? s.first - static_cast<std::uint32_t>(kHalfWidth) : 0, {}});
  return plan;
}

namespace {

// The end of the records a stretch's means take in, kHalfWidth beyond it (within the sequence).
std::uint32_t keptEndOfStretch(const FlashPlan::Stretch& stretch, std::uint32_t records) {
  return std::min<std::uint32_t>(records, stretch.end + static_cast<std::uint32_t>(kHalfWidth));
}

}  // namespace

std::uint32_t FlashPlan::keptEnd(std::size_t stretch) const {
  return keptEndOfStretch(stretches_[stretch], records_);
}

std::uint32_t FlashPlan::keptEndOf(const Stretches& stretches) {
  std::uint32_t end = 0;
  for (const Stretch& s : stretches.stretches)
    end = std::max(end, keptEndOfStretch(s, stretches.records));
  return end;
}

std::shared_ptr<const FlashPlan> FlashPlan::of(const PictureSource& source) {
  const auto plan = planOf(stretchesOf(source));
  if (plan->stretches_.empty()) return plan;
  // The records of every stretch, kept in one more play of the sequence from the first.
  std::uint32_t record = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> lastIndices;
  source([&](const Picture& p) {
    for (std::size_t i = 0; i < plan->kept_.size(); ++i) {
      KeptStretch& k = plan->kept_[i];
      if (record >= k.first && record < plan->keptEnd(i)) keep(k.kept, p, lastIndices);
    }
    ++record;
    return record < plan->keptEnd(plan->kept_.size() - 1);
  });
  return plan;
}

std::shared_ptr<const FlashPlan> FlashPlan::of(const Stretches& found, const PictureRange& play) {
  const auto plan = planOf(found);
  // Each stretch's records played on their own: the records between stretches are not read.
  for (std::size_t i = 0; i < plan->kept_.size(); ++i) {
    KeptStretch& k = plan->kept_[i];
    std::shared_ptr<const std::vector<std::uint8_t>> lastIndices;
    play(k.first, plan->keptEnd(i), [&](const Picture& p) {
      keep(k.kept, p, lastIndices);
      return k.first + k.kept.size() < plan->keptEnd(i);
    });
  }
  return plan;
}

std::uint32_t FlashPlan::recordsTouched() const {
  std::uint32_t n = 0;
  for (const Stretch& s : stretches_) n += s.end - s.first;
  return n;
}

bool FlashPlan::touches(std::uint32_t record) const {
  for (const Stretch& s : stretches_)
    if (record >= s.first && record < s.end) return true;
  return false;
}

void FlashPlan::reduce(std::uint32_t record, RgbPicture& out) const {
  std::size_t which = 0;
  while (which < stretches_.size() &&
         !(record >= stretches_[which].first && record < stretches_[which].end))
    ++which;
  if (which == stretches_.size()) return;
  const KeptStretch& k = kept_[which];
  const auto last = static_cast<std::int64_t>(k.first + k.kept.size() - 1);
  // The records of the mean, those beyond the sequence's ends taken as its first or last.
  std::array<const Kept*, 2 * kHalfWidth + 1> window{};
  bool sameIndices = true;
  for (std::int64_t d = -kHalfWidth; d <= kHalfWidth; ++d) {
    const std::int64_t r = std::clamp<std::int64_t>(record + d, k.first, last);
    const Kept* kept = k.kept[static_cast<std::size_t>(r - k.first)].get();
    window[static_cast<std::size_t>(d + kHalfWidth)] = kept;
    sameIndices = sameIndices && kept->indices && kept->indices == window[0]->indices;
  }
  if (sameIndices) {
    // Only the colours change: the mean of each colour table entry serves every pixel.
    Palette mean{};
    for (std::size_t e = 0; e < 256; ++e) {
      std::array<std::uint64_t, 3> sums{};
      for (std::int64_t d = -kHalfWidth; d <= kHalfWidth; ++d)
        addLight(sums, window[static_cast<std::size_t>(d + kHalfWidth)]->palette[e], weightAt(d));
      mean[e] = meanColour(sums);
    }
    const std::vector<std::uint8_t>& indices = *window[0]->indices;
    for (std::size_t p = 0; p < display::kPictureBytes; ++p) out[p] = mean[indices[p]];
    return;
  }
  for (std::size_t p = 0; p < display::kPictureBytes; ++p) {
    std::array<std::uint64_t, 3> sums{};
    for (std::int64_t d = -kHalfWidth; d <= kHalfWidth; ++d)
      addLight(sums, window[static_cast<std::size_t>(d + kHalfWidth)]->at(p), weightAt(d));
    out[p] = meanColour(sums);
  }
}

void ReducedFlashing::apply(std::uint32_t record, RgbPicture& picture) {
  if (plan_->touches(record)) plan_->reduce(record, picture);
}

}  // namespace present
