// The web page's host. The show runs as plain routines inside WebAssembly; its retrace waits are
// the one place where it gives the browser control back. Each wait suspends the show (Asyncify)
// on a promise of the page script (web/page.js), which resolves when the show clock, taken from
// performance.now(), reaches that retrace's deadline, or when the user steps while paused. The
// picture that the retrace brings is then converted to RGBA here and handed to the page, which
// draws the latest one on its next animation frame.
//
// The page script provides `Module.introPage` with `files` (the fetched data files),
// `waitForRetrace(record)` and `present(rgba, record, final)`; it calls `intro_run` to play the
// show once, as a promise that settles when the show has ended.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/vga.hpp"
#include "host/common/rgb.hpp"
#include "host/web/fetched_files.hpp"
#include "show/run.hpp"

// clang-format off
EM_JS(int, introFileLength, (const char* name), {
  const f = Module.introPage.files[UTF8ToString(name)];
  return f && f.bytes ? f.bytes.length : -1;
});
EM_JS(void, introFileCopy, (const char* name, std::uint8_t* destination), {
  HEAPU8.set(Module.introPage.files[UTF8ToString(name)].bytes, destination);
});
// which = 0: where the file was fetched from; 1: why it could not be.
EM_JS(void, introFileText, (const char* name, int which, char* out, int capacity), {
  const f = Module.introPage.files[UTF8ToString(name)] || {};
  stringToUTF8(String((which === 0 ? f.url : f.problem) || ""), out, capacity);
});
EM_ASYNC_JS(void, introWaitForRetrace, (std::uint32_t record), {
  await Module.introPage.waitForRetrace(record);
});
EM_JS(void, introPresent, (const std::uint8_t* rgba, std::uint32_t record, int final), {
  Module.introPage.present(HEAPU8.subarray(rgba, rgba + 256000), record, final !== 0);
});
// clang-format on

namespace {

std::string fileText(const char* name, int which) {
  std::array<char, 1024> buffer{};
  introFileText(name, which, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

web::FetchedFile fetched(std::string_view name) {
  const std::string n(name);
  const int length = introFileLength(n.c_str());
  if (length < 0) return web::FetchedFile::missing(fileText(n.c_str(), 1));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (length > 0) introFileCopy(n.c_str(), bytes.data());
  return web::FetchedFile::provided(fileText(n.c_str(), 0), std::move(bytes));
}

class PageHost final : public display::RetraceHost {
 public:
  void retraceStarts(const display::RetraceView& view) override { show(view, false); }
  void closingDelayStarts(const display::RetraceView& view) override { show(view, true); }

 private:
  void show(const display::RetraceView& view, bool final) {
    introWaitForRetrace(record_);
    convert(view);
    introPresent(rgba_.data(), record_, final ? 1 : 0);
    ++record_;
  }
  void convert(const display::RetraceView& view) {
    std::array<std::uint8_t, 256 * 4> palette{};
    for (std::size_t i = 0; i < 256; ++i) {
      palette[4 * i + 0] = host::kExpand6[view.dac[3 * i + 0] & 0x3F];
      palette[4 * i + 1] = host::kExpand6[view.dac[3 * i + 1] & 0x3F];
      palette[4 * i + 2] = host::kExpand6[view.dac[3 * i + 2] & 0x3F];
      palette[4 * i + 3] = 255;
    }
    for (std::size_t p = 0; p < display::kPictureBytes; ++p) {
      const std::size_t c = std::size_t{view.picture[p]} * 4;
      for (std::size_t k = 0; k < 4; ++k) rgba_[4 * p + k] = palette[c + k];
    }
  }

  std::array<std::uint8_t, display::kPictureBytes * 4> rgba_{};
  std::uint32_t record_ = 0;
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void intro_run() {
  const assets::DataFiles files =
      web::dataFilesFrom(fetched(assets::kFontFileName), fetched(assets::kWaveFileName));
  auto host = std::make_unique<PageHost>();
  show::runShow(*host, files);
}
