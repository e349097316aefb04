// How long the final black picture stays up. The show ends with a count of 23,068,671 turns of
// an empty loop that never looks at the retrace, so its length depends on the processor; the
// hosts all give it the length it had on the machines the show was made for: a 33 MHz 386,
// where one turn of the LOOP instruction takes about 11 clocks.
#pragma once

#include <cstdint>

#include "show/show_sequence.hpp"

namespace host {

inline constexpr std::uint64_t kClosingLoopTurns = show::kClosingDelayCount;
inline constexpr std::uint64_t kClocksPerLoopTurn = 11;
inline constexpr std::uint64_t kProcessorHz = 33'000'000;

// 23,068,671 x 11 / 33 MHz = 7.689557 s.
inline constexpr std::uint64_t kClosingDelayNs =
    kClosingLoopTurns * kClocksPerLoopTurn * 1'000'000'000ULL / kProcessorHz;

// The same time in retrace periods at 70 a second, rounded to the nearest: 538 frames of video.
inline constexpr std::uint32_t kClosingDelayFrames =
    static_cast<std::uint32_t>((kClosingDelayNs * 70 + 500'000'000ULL) / 1'000'000'000ULL);

static_assert(kClosingDelayNs == 7'689'557'000ULL);
static_assert(kClosingDelayFrames == 538);

}  // namespace host
