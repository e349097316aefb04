// PNG output through libpng, used when the build finds it.
#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "tools/icon.hpp"
#include "tools/image_io.hpp"

namespace tools {

// The file used without libpng defines these same functions, with false here, so a build must link
// just one of the two.
bool pngAvailable() {
  return true;
}

// Converts and writes the image one row at a time, turning each failure it detects into a
// std::runtime_error.
void writePng(const std::filesystem::path& path, const RgbImage& image) {
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path());
  }
  // The deleter closes the file on each way out, including the throws below; it is not called for
  // a null pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                       &std::fclose);
  if (!file) {
    throw std::runtime_error("cannot write " + path.string());
  }
  // With no error handlers given, libpng reports errors by jumping to the setjmp point below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng could not start");
  }
  // Allocated before setjmp so that a jump back from libpng does not skip the vector's
  // construction or destruction.
  std::vector<png_byte> row(static_cast<std::size_t>(image.width()) * 3);
  // setjmp first returns 0 and the code goes on; a later libpng error returns here with a non-zero
  // value, and the structs are freed before the throw.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng failed writing " + path.string());
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
               static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Rgb c = image.at(x, y);
      // Pixels are packed as three bytes, so x = 2 fills bytes 6, 7 and 8.
      row[static_cast<std::size_t>(x) * 3 + 0] = c.r;
      row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
      row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

void writePngRgba(const std::filesystem::path& path, const RgbaImage& image) {
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path());
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  // A row stride of 0 means rows without gaps, so pixels must hold width * height * 4 bytes, 1024
  // for a 16 x 16 image.
  if (png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) == 0) {
    throw std::runtime_error("cannot write " + path.string() + ": " + png.message);
  }
}

// Reads in two steps: the header supplies the dimensions, then the pixels are decoded into a
// buffer of matching size.
RgbaImage readPngRgba(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    throw std::runtime_error("cannot read " + path.string() + ": " + png.message);
  }
  // Has to be set before PNG_IMAGE_SIZE, which depends on it; libpng then converts the file's own
  // format to RGBA.
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image{static_cast<int>(png.width), static_cast<int>(png.height),
                  std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
  if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    const std::string why = png.message;
    png_image_free(&png);
    throw std::runtime_error("cannot read " + path.string() + ": " + why);
  }
  return image;
}

}  // namespace tools
