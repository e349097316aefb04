/*
 * Puts a lazily made filter into a presentation pipeline and takes it out again. The pipeline is
 * handed the object that filter_ owns, so while on_ is true that object leaves the pipeline before
 * filter_ lets go of it.
 */
#include "host/present/flashing_switch.hpp"

namespace present {

void FlashingSwitch::prepare() {
  if (!filter_) filter_ = std::make_unique<ReducedFlashing>(makePlan_());
}

void FlashingSwitch::set(bool reduced) {
  if (reduced == on_) return;
  if (reduced) {
    prepare();
    pipeline_.addFilter(*filter_);
  } else {
    pipeline_.removeFilter(*filter_);
  }
  on_ = reduced;
}

void FlashingSwitch::renew() {
  if (!on_) {
    filter_.reset();
    return;
  }
  // Made before the old filter leaves the pipeline, so a throw here changes nothing.
  auto next = std::make_unique<ReducedFlashing>(makePlan_());
  pipeline_.removeFilter(*filter_);
  filter_ = std::move(next);
  pipeline_.addFilter(*filter_);
}

std::string_view flashingNoticeAtStart(bool reduced) {
  return reduced ? "Reduced flashing is on (R: the flashing as made)"
                 : "This show flashes the whole screen (R: reduced flashing)";
}

std::string_view flashingNoticeSwitched(bool reduced) {
  return reduced ? "Reduced flashing on" : "Flashing as made";
}

}  // namespace present
