// The web edition's full capture, for comparison with other builds: runs the whole show on the
// virtual clock, in WebAssembly under node, and prints one hash line per record (see
// record_hash.hpp) for the 4228 retraces and the final picture.
//
//   node --no-experimental-fetch intro_capture_hashes.js DATA_DIR [--through-store]
//
// With --through-store the records go the way the page's records go: each encoded by the page's
// producer (records::Encoder, LZ4 built from Debian's sources for WebAssembly) into a record store
// as the page keeps it, and the lines are of the records read back from the full store, each on
// its own (decoded from its key).
//
// DATA_DIR holds font.fnt and off.sin (read through node's file system); a missing or short file
// gives the same warning as the page and the show goes on.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/vga.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"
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
  const bool throughStore = argc == 3 && std::string_view(argv[2]) == "--through-store";
  if (argc != 2 && !throughStore) {
    std::fprintf(stderr, "usage: intro_capture_hashes DATA_DIR [--through-store]\n");
    return 2;
  }
  const assets::DataFiles files = web::dataFilesFrom(load(argv[1], assets::kFontFileName),
                                                     load(argv[1], assets::kWaveFileName));
  if (!throughStore) {
    std::uint32_t records = 0;
    show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
      web::printRecordHash(stdout, records++, view.picture, view.dac);
    });
  } else {
    records::Store store;
    records::Encoder encoder;
    show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
      const std::uint32_t record = encoder.next();
      store.append(record, encoder.encode(view));
    });
    auto bytes = std::make_unique<records::RecordBytes>();
    for (std::uint32_t k = 0; k < store.available(); ++k) {
      if (!store.read(k, *bytes)) return 1;
      const std::span<const std::uint8_t> all(*bytes);
      web::printRecordHash(stdout, k, all.first(display::kPictureBytes),
                           all.subspan(display::kPictureBytes));
    }
  }
  std::fflush(stdout);
  return 0;
}
