// The flash analyser: counts the flashes of a sequence of pictures shown at 70 a second, by the
// published definitions of the guidelines on flashing (light.hpp has the measures).
//
// - Light is measured over cells of 2x2 pixels (the mean of their linear light), so that a
//   balanced pattern of single pixels counts as its mean, as the guidelines' exception for fine
//   patterns has it (on a screen 1024 wide a pixel of the show is about a tenth of a degree of
//   view at the usual distance).
// - A transition is a change between a peak and a valley of one cell's plot over time. Each plot
//   is followed with a dead band of the rule's threshold, so that ripples smaller than that
//   neither count nor cut a larger change in two: a general transition is a change of relative
//   luminance of 0.1 or more whose darker end is below 0.8; a red transition is a change of the
//   red quantity by more than 20 with a saturated red at one end or both.
// - Area: flashes count by the combined area of those that happen together. A cell's transition
//   counts once the cells that went the same way within the last 3 pictures (43 ms) cover a
//   quarter of the picture or more; transitions scattered in time (texture flowing across the
//   picture, small objects moving) do not add up to a flash.
// - A flash is two opposing transitions. A second is any 70 consecutive pictures; the count of a
//   second is the most transitions that a quarter of the picture or more went through in it, and
//   the counts of a picture are those of the second that ends with it.
//
// - Besides the flashes, the analyser tells of alternation below their threshold: the pixels
//   whose light turned back at the picture before (FlashCounts::pixelsTurningBack).
//
// Left out: the guidelines' finer area rule of a quarter of any 10-degree field of view (the
// area here is a quarter of the whole picture), and flashes whose parts change more than 3
// pictures apart.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/present/picture.hpp"

namespace present {

inline constexpr std::uint32_t kFlashWindowPictures = 70;  // one second at 70 pictures a second
// The program's goal: no second with more flashes of either kind than this. The guidelines allow
// one more.
inline constexpr int kMostFlashesPerSecond = 2;
inline constexpr int kGuidelineFlashesPerSecond = 3;

// The flashes of the second that ends with one picture.
struct FlashCounts {
  // The most transitions that a quarter of the picture or more went through, by kind.
  int generalTransitions = 0;
  int redTransitions = 0;
  // The share of the picture (0..1) that went through at least that many; 0 when there are none.
  double generalShare = 0;
  double redShare = 0;
  // Pixels in cells with a transition of either kind at this picture (whether it counts or not).
  std::uint32_t pixelsInTransition = 0;
  // Pixels in cells whose light turned back at the picture before this one: it changed into that
  // picture one way and into this one the other way, by any amount (relative luminance). Where
  // the whole picture alternates from one picture to the next, nearly every pixel does, at every
  // picture, though the changes may be too small to be flashes.
  std::uint32_t pixelsTurningBack = 0;

  int mostTransitions() const {
    return generalTransitions > redTransitions ? generalTransitions : redTransitions;
  }
  // Over the program's goal: more than two flashes (five transitions or more).
  bool overGoal() const { return mostTransitions() > 2 * kMostFlashesPerSecond; }
};

// The worst one-second period of each second of a sequence: of the periods that end in second s
// (pictures 70 s to 70 s + 69), the one with the most transitions (the first of equals).
struct FlashSecond {
  std::uint32_t second = 0;
  std::uint32_t worstEnd = 0;  // the picture that ends the worst period
  FlashCounts worst;
};
std::vector<FlashSecond> flashSeconds(const std::vector<FlashCounts>& counts);

class FlashAnalyser {
 public:
  // Cells of cellWidth x cellHeight pixels; transitions within `together` pictures (1 to 70, a
  // value outside taken as the nearest) count as one flash of their combined area.
  explicit FlashAnalyser(int cellWidth = 2, int cellHeight = 2, int together = 3);
  ~FlashAnalyser();
  FlashAnalyser(const FlashAnalyser&) = delete;
  FlashAnalyser& operator=(const FlashAnalyser&) = delete;

  // Adds the next picture of the sequence; returns the counts of the second that ends with it.
  FlashCounts add(const Picture& picture);
  std::uint32_t pictures() const { return pictures_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint32_t pictures_ = 0;
};

}  // namespace present
