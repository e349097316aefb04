#include "host/export/video.hpp"

#include <filesystem>

#include "host/common/output_file.hpp"
#include "host/export/ffmpeg.hpp"
#include "host/export/picture.hpp"
#include "host/export/single_pass.hpp"
#include "host/export/stretches.hpp"
#include "show/run.hpp"

namespace exporter {

VideoPlan planVideo(const std::string& path, std::optional<int> scale) {
  const VideoFormat* format = videoFormatFor(path);
  if (format == nullptr) {
    const std::string ext = std::filesystem::path(path).extension().string();
    throw host::UserError("cannot record to " + path + ": " +
                          (ext.empty() ? std::string("the name has no extension")
                                       : "unknown video type \"" + ext + "\"") +
                          " (use " + videoExtensionList() + ")");
  }
  if (scale && (*scale < 1 || *scale > 16))
    throw host::UserError("cannot record to " + path + ": scale " + std::to_string(*scale) +
                          " is not from 1 to 16");
  if (!format->scalable && scale)
    throw host::UserError("cannot record to " + path + ": the " + format->description + " (" +
                          format->extensions[0] + ") is always 320x200 (leave out --scale)");
  if (avcodec_find_encoder_by_name(format->encoder) == nullptr)
    throw host::UserError("cannot record to " + path + ": this FFmpeg has no " + format->encoder +
                          " encoder");
  if (av_guess_format(format->muxer, nullptr, nullptr) == nullptr)
    throw host::UserError("cannot record to " + path + ": this FFmpeg cannot write " +
                          format->muxer + " files");
  VideoPlan plan;
  plan.format = format;
  if (!scale && format->defaultScale > 0) scale = format->defaultScale;
  plan.scale = scale;
  if (scale) {
    const PictureSize size = aspectSize(*scale);
    plan.width = size.width;
    plan.height = size.height;
  } else {
    plan.width = display::kWidth;
    plan.height = display::kHeight;
  }
  host::OutputFile::checkWritable(path);
  return plan;
}

bool renderShowVideo(const std::string& path, const VideoPlan& plan, const assets::DataFiles& files,
                     const Progress& progress) {
  if (plan.format->inStretches) return encodeInStretches(path, plan, files, progress);
  SinglePassWriter writer(path, plan, 0);
  bool interrupted = false;
  std::uint32_t done = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool final) {
    if (host::interruptRequested()) {
      interrupted = true;
      throw show::StopShow{};
    }
    const std::uint32_t frames = final ? kVideoFrames - done : 1;
    writer.addPicture(view, frames);
    done += frames;
    progress(done);
  });
  if (interrupted) {
    writer.abandon();
    return false;
  }
  writer.finish();
  return true;
}

}  // namespace exporter
