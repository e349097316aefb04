/*
 * Compresses a picture into a byte vector with libpng and writes the finished bytes to a file in
 * one go. The two encode functions describe their picture in a PngJob, encode() gives it an output
 * vector, and runPngJob() drives libpng, whose callbacks find the job again through the pointers
 * registered with it. Errors leave libpng by longjmp, become a false return and then an exception
 * in encode(), where unwinding is possible again. The file is opened only after compression has
 * succeeded, so an encoding error never leaves a partial picture in it.
 */
#include "host/export/png_file.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include "host/common/output_file.hpp"
#include "host/export/picture.hpp"
#include "host/export/screenshot.hpp"
#include "host/present/pipeline.hpp"

namespace exporter {
namespace {

// Owns nothing: the vector, pixels and palette must outlive the run. The message is a plain array
// so that an error can be stored without an allocation just before the jump.
struct PngJob {
  std::vector<std::uint8_t>* out = nullptr;
  int width = 0;
  int height = 0;
  bool indexed = false;
  const std::uint8_t* pixels = nullptr;       // indices or RGB rows
  const present::Palette* palette = nullptr;  // with indexed
  char message[200] = {};
};

extern "C" void pngWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  job->out->insert(job->out->end(), data, data + size);
}
// There is nothing to flush in memory, but the callback must exist: given none, libpng falls back
// to its own, which treats the I/O pointer as a FILE.
extern "C" void pngFlush(png_structp) {}
// libpng requires that an error callback does not return, so the text is copied out first (cut to
// 199 characters) and the jump goes to the setjmp in runPngJob().
extern "C" void pngError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  png_longjmp(png, 1);
}
// Swallows warnings, which libpng would otherwise print on standard error.
extern "C" void pngWarning(png_structp, png_const_charp) {}

// libpng reports errors with longjmp: nothing in this function has a destructor to skip.
bool runPngJob(PngJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Has to be set before the calls below, as any of them may jump here. png and info are not
  // changed after this point, so their values are still defined when it returns a second time and
  // both can be freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &job, pngWrite, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height),
               8, job.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  if (job.indexed) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t c = (*job.palette)[i];
      palette[i].red = static_cast<png_byte>(c >> 16);
      palette[i].green = static_cast<png_byte>(c >> 8);
      palette[i].blue = static_cast<png_byte>(c);
    }
    // The palette and the pixel shape have to be set before png_write_info(), which writes the
    // chunks that precede the image data.
    png_set_PLTE(png, info, palette, 256);
    // pHYs with no unit gives the pixel's shape: 6 across to 5 down makes it 5 wide, 6 high.
    png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  // One byte a pixel for indices, three for RGB: 320 for the raw picture, 1600 * 3 = 4800 at scale
  // 5.
  const std::size_t rowBytes = std::size_t(job.width) * (job.indexed ? 1 : 3);
  for (int y = 0; y < job.height; ++y)
    png_write_row(png, const_cast<png_bytep>(job.pixels + std::size_t(y) * rowBytes));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The output vector lives here, outside the function that longjmp leaves, so a failed run's
// partial bytes are freed normally by the throw. job.out is valid only during this call.
std::vector<std::uint8_t> encode(PngJob& job) {
  std::vector<std::uint8_t> out;
  out.reserve(1 << 16);
  job.out = &out;
  if (!runPngJob(job))
    throw std::runtime_error(std::string("cannot make the PNG picture: ") +
                             (job.message[0] ? job.message : "libpng failed"));
  return out;
}

}  // namespace

std::vector<std::uint8_t> encodeIndexedPng(const present::Picture& picture) {
  if (!picture.indexed())
    throw std::invalid_argument("encodeIndexedPng: the picture has no indices");
  PngJob job;
  job.width = display::kWidth;
  job.height = display::kHeight;
  job.indexed = true;
  job.pixels = picture.indices;
  job.palette = picture.palette;
  return encode(job);
}

std::vector<std::uint8_t> encodeRgbPng(std::span<const std::uint8_t> rgb, int width, int height) {
  // Rows are read straight from the span, so a short one would be read past its end; extra bytes
  // are ignored.
  if (rgb.size() < std::size_t(width) * std::size_t(height) * 3)
    throw std::invalid_argument("encodeRgbPng: fewer bytes than the picture needs");
  PngJob job;
  job.width = width;
  job.height = height;
  job.pixels = rgb.data();
  return encode(job);
}

void writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  host::OutputFile out(path);
  // commit() comes after the write, so a write that throws never completes the target.
  out.write(bytes.data(), bytes.size());
  out.commit();
}

void writeScreenshot(const display::RetraceView& view, const std::string& path, bool raw,
                     int scale) try {
  // Checked for raw pictures too, although they do not use the scale.
  if (scale < 1 || scale > 16)
    throw host::UserError("cannot write " + path + ": scale " + std::to_string(scale) +
                          " is not from 1 to 16");
  host::OutputFile::checkWritable(path);
  present::Pipeline pipeline;
  const present::Picture& picture = pipeline.prepare(view, view.retraceIndex);
  if (raw && picture.indexed()) {
    writeWholeFile(path, encodeIndexedPng(picture));
    return;
  }
  // A filtered picture has no indices: the raw one is then its 8-bit RGB at 320x200.
  const PictureSize size = raw ? PictureSize{display::kWidth, display::kHeight} : aspectSize(scale);
  std::vector<std::uint8_t> rgb(std::size_t(size.width) * std::size_t(size.height) * 3);
  if (raw)
    expandToRgb(picture, rgb);
  else
    scaleToRgb(picture, scale, rgb);
  writeWholeFile(path, encodeRgbPng(rgb, size.width, size.height));
} catch (const host::UserError&) {
  // Handlers are tried in order: an error that already names the path passes unchanged here, while
  // the last handler adds the path to others, such as a libpng failure.
  throw;
} catch (const host::Interrupted&) {
  throw;  // a signal while the output waited for a FIFO's reader: said as any interruption
} catch (const std::exception& e) {
  throw host::UserError("cannot write " + path + ": " + e.what());
}

}  // namespace exporter
