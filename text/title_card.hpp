// The opening scene: the name stands in colour 1 while the background (colour 0, the whole rest
// of the screen) fades in from black, strobes black and white, and fades out, for 512 retraces.
#pragma once

#include <array>
#include <cstdint>

namespace machine {
struct Machine;
}

namespace text {

// The name and its two terminating zero bytes.
inline constexpr std::array<std::uint8_t, 13> kTitleName = {'Z', '-', 'A', '-', 'Z', '-', 'U',
                                                            '-', 'D', '-', 'I', 0,   0};

void TitleCard(machine::Machine& m);

}  // namespace text
