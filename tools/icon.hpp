// The program's icon: the cow of the point-light scene over a square of the cloud picture under
// the fire ramp of the palette-cycling scene, with rounded corners, made from the two pictures
// the show carries (assets/cloud_picture.bin and assets/logo_image.bin, in their stored layouts).
//
// One master of 128 x 128 pixels holds the pictures at their own resolution (1 pixel of the
// show = 1 pixel of the icon); every size is resampled from it by exact area weighting, which
// averages for the small sizes and keeps the pixels square and crisp for the large ones.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/image_io.hpp"

namespace tools {

inline constexpr int kIconMasterSize = 128;
// The hicolor theme's sizes and those a web app manifest asks for.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 192, 256, 512};

// An 8-bit RGBA picture with straight (not premultiplied) alpha.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // 4 bytes a pixel, row by row
};

// The master, from the stored cloud picture and the stored logo image (64000 bytes each).
RgbaImage iconMaster(const Bytes& storedCloud, const Bytes& storedLogo);

// The picture resampled to size x size: each output pixel is the area-weighted mean of the
// master pixels it covers (alpha-weighted colours), rounded to nearest.
RgbaImage iconOfSize(const RgbaImage& master, int size);

// Writes an RGBA PNG, creating its folder; reads one back (any PNG, turned into RGBA). Both throw
// std::runtime_error on failure or when the build has no PNG support.
void writePngRgba(const std::filesystem::path& path, const RgbaImage& image);
RgbaImage readPngRgba(const std::filesystem::path& path);

}  // namespace tools
