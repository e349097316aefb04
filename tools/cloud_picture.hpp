// The cloud picture: a smooth fractal cloud, 320 x 200, values 0..204.
//
// The picture is built in display order (offset y * 320 + x) from gradient noise summed over
// octaves, then mapped through its own distribution so that every level 0..204 occurs while
// neighbouring pixels stay within a level or two of each other. The stored form that the show
// embeds is rotated by 201 bytes: stored byte i holds display byte i + 201, and the last 201
// stored bytes are a trailer that is never shown.
#pragma once

#include <array>
#include <cstdint>

#include "tools/image_io.hpp"

namespace tools {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;

inline constexpr int kCloudShift = 201;
inline constexpr int kCloudMaxLevel = 204;
inline constexpr int kCloudLevels = kCloudMaxLevel + 1;

// The trailer after the 63799 picture bytes: 0, 0, 197 bytes of 26, 2, 0.
std::array<std::uint8_t, kCloudShift> cloudTrailer();

// The cloud in display order, 64000 levels.
Bytes makeCloudDisplay();

// The display-order picture in its stored layout (rotated by 201 bytes, trailer appended).
Bytes storeCloudPicture(const Bytes& display);

// Previews of the display-order picture: under a grey ramp, under the fire ramp and under the
// cyan ramp the show uses for it.
RgbImage cloudPreviewGrey(const Bytes& display);
RgbImage cloudPreviewFire(const Bytes& display);
RgbImage cloudPreviewCyan(const Bytes& display);

}  // namespace tools
