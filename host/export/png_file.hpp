// PNG pictures made in memory with libpng, then written through host::OutputFile.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/vga.hpp"
#include "host/present/picture.hpp"

namespace exporter {

// The 320x200 picture with its colour indices, PLTE from its colour table (`picture` must be
// indexed) and pHYs giving the pixel its 5:6 shape.
std::vector<std::uint8_t> encodeIndexedPng(const present::Picture& picture);

// An 8-bit RGB picture, rows of width * 3 bytes without padding, square pixels.
std::vector<std::uint8_t> encodeRgbPng(std::span<const std::uint8_t> rgb, int width, int height);

// Writes `bytes` to `path` through a temporary beside it. Throws host::UserError.
void writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace exporter
