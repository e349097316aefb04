/*
 * Finds rows of the kVideoFormats table by kind or by file name, and words its extensions for
 * messages.
 */
#include "host/export/video_formats.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace exporter {

const VideoFormat& videoFormat(VideoKind kind) {
  return kVideoFormats[static_cast<std::size_t>(kind)];
}

const VideoFormat* videoFormatFor(const std::string& path) {
  // Only the part from the last dot counts; a file named just ".mp4" has no extension and finds no
  // row.
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const VideoFormat& f : kVideoFormats)
    for (const char* e : f.extensions)
      if (e != nullptr && ext == e) return &f;
  return nullptr;
}

std::string videoExtensionList() {
  std::string list;
  for (std::size_t i = 0; i < kVideoFormats.size(); ++i) {
    // With five rows, " or " goes before the fifth and ", " before the second to fourth.
    if (i > 0) list += i + 1 == kVideoFormats.size() ? " or " : ", ";
    list += kVideoFormats[i].extensions[0];
  }
  return list;
}

}  // namespace exporter
