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
#include <string>
#include <string_view>
#include <vector>

#include "display/vga.hpp"
#include "host/web/fetched_files.hpp"
#include "host/web/record_hash.hpp"
#include "show/run.hpp"

namespace {

web::FetchedFile load(const std::string& dir, std::string_view name) {
  const std::string path = dir + "/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) return web::FetchedFile::missing("was not found at " + path);
  return web::FetchedFile::provided(
      path, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: intro_capture_hashes DATA_DIR\n");
    return 2;
  }
  const assets::DataFiles files = web::dataFilesFrom(load(argv[1], assets::kFontFileName),
                                                     load(argv[1], assets::kWaveFileName));
  std::uint32_t records = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    web::printRecordHash(stdout, records++, view.picture, view.dac);
  });
  std::fflush(stdout);
  return 0;
}
