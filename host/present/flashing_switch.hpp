// Switching reduced flashing on and off while the show plays (the R key of the window and of the
// page): the reduced-flashing filter joins or leaves a host's presentation pipeline. The plan it
// works from (reduced_flashing.hpp) is made by the host's own means (the window beside its record
// store's fill, taken as soon as it is ready: prepare(); the page from the stretches its worker's
// count has settled, made again as more are settled: renew()).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "host/present/pipeline.hpp"
#include "host/present/reduced_flashing.hpp"

namespace present {

class FlashingSwitch {
 public:
  using PlanMaker = std::function<std::shared_ptr<const FlashPlan>()>;

  FlashingSwitch(Pipeline& pipeline, PlanMaker makePlan)
      : pipeline_(pipeline), makePlan_(std::move(makePlan)) {}
  ~FlashingSwitch() { set(false); }
  FlashingSwitch(const FlashingSwitch&) = delete;
  FlashingSwitch& operator=(const FlashingSwitch&) = delete;

  bool reduced() const { return on_; }
  // Whether the filter is in the pipeline and changes the picture of `record`.
  bool changes(std::uint32_t record) const { return on_ && filter_->plan().touches(record); }
  void set(bool reduced);
  void toggle() { set(!on_); }
  // Makes the plan now, if it is not made yet, without switching (a host whose plan is ready
  // before it is asked for: the window, once its store is full), so that set(true) is at once.
  // What the plan's making throws goes to the caller, and the next set(true) tries again.
  void prepare();
  // Makes the plan again, since the host's means have more of it now (the page and the window, as
  // the count goes on): at once while reduced flashing is on, else the next time it is switched
  // on. What the plan's making throws goes to the caller, the plan before staying on.
  void renew();
  // The plan in use or prepared; null before the first.
  const FlashPlan* plan() const { return filter_ ? &filter_->plan() : nullptr; }

 private:
  Pipeline& pipeline_;
  PlanMaker makePlan_;
  std::unique_ptr<ReducedFlashing> filter_;
  bool on_ = false;
};

// What the player's display says about flashing: at the start of the show (a few seconds, before
// the title card's strobe) and when the mode is switched.
std::string_view flashingNoticeAtStart(bool reduced);
std::string_view flashingNoticeSwitched(bool reduced);

}  // namespace present
