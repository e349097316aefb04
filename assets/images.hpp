// The two pictures the program carries, embedded at build time from assets/*.bin.
//
// The cloud picture is stored rotated by 201 bytes (stored byte i is display byte i + 201, and
// its last 201 bytes are a trailer that copies put past the visible picture). The logo is stored
// upside down: stored row r is screen row 200 - r; stored row 0 and column 0 are never read.
#pragma once

#include <array>
#include <cstdint>

namespace assets {

extern const std::array<std::uint8_t, 64000> kCloudPictureBytes;
extern const std::array<std::uint8_t, 64000> kLogoImageBytes;

}  // namespace assets
