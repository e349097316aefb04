// The web edition's full capture, for comparison with other builds: runs the whole show on the
// virtual clock, in WebAssembly under node, and prints one hash line per record (see
// record_hash.hpp) for the 4228 retraces and the final picture.
//
//   node --no-experimental-fetch intro_capture_hashes.js DATA_DIR
//
// DATA_DIR holds font.fnt and off.sin (read through node's file system); a missing or short file
// gives the same warning as the page and the show goes on.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "display/vga.hpp"
#include "host/web/fetched_files.hpp"
#include "host/web/record_hash.hpp"
#include "show/context.hpp"
#include "show/show_sequence.hpp"

namespace {

class HashingHost final : public display::RetraceHost {
 public:
  void retraceStarts(const display::RetraceView& view) override { print(view); }
  void closingDelayStarts(const display::RetraceView& view) override { print(view); }
  std::uint32_t records() const { return records_; }

 private:
  void print(const display::RetraceView& view) {
    web::printRecordHash(stdout, records_++, view.picture, view.dac);
  }
  std::uint32_t records_ = 0;
};

void load(web::FetchedFiles& files, const std::string& dir, std::string_view name) {
  const std::string path = dir + "/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    files.missing(name, "was not found at " + path);
    return;
  }
  files.provide(name, path, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: intro_capture_hashes DATA_DIR\n");
    return 2;
  }
  web::FetchedFiles files;
  load(files, argv[1], assets::kFontFileName);
  load(files, argv[1], assets::kWaveFileName);
  auto context = std::make_unique<show::Context>();
  HashingHost host;
  context->vga.attach(&host);
  show::ShowSequence(*context, files);
  std::fflush(stdout);
  return 0;
}
