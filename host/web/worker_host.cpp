// The page's producer: the show on the virtual clock in a Web Worker (web/worker.js), each record
// encoded for the record store (records::Encoder: a key or a delta, compressed) and posted to the
// page as it is made, its bytes transferred rather than copied. The page's WebAssembly keeps the
// store (host/web/page_host.cpp). The run never waits, so it needs no Asyncify: it goes from the
// first record to the final one in one call, and the page receives the records meanwhile.
//
// Then it counts the show's flashes for the plan of reduced flashing (the flash analyser over every
// record, the costly half of the plan, present::FlashPlan::stretchesOf) and posts the stretches it
// found; the page keeps their records from its store when reduced flashing is switched on.
//
// The worker script provides `Module.introFiles` (the data files the page fetched) and calls
// `intro_fill()` once.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "display/vga.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/records/encoder.hpp"
#include "host/web/fetched_files.hpp"
#include "host/web/page_files.hpp"
#include "show/run.hpp"

// clang-format off
EM_JS(void, introPostRecord, (std::uint32_t record, const std::uint8_t* bytes, int length), {
  const copy = HEAPU8.slice(bytes, bytes + length);
  postMessage({ record, bytes: copy.buffer }, [copy.buffer]);
});
EM_JS(void, introPostAnalysed, (std::uint32_t records), {
  postMessage({ analysed: records });
});
// The stretches as [first, end] pairs, of a sequence of `records` records.
EM_JS(void, introPostStretches, (const std::uint32_t* pairs, int count, std::uint32_t records), {
  const stretches = Array.from(HEAPU32.subarray(pairs >> 2, (pairs >> 2) + 2 * count));
  postMessage({ stretches, records });
});
// clang-format on

// Returns the number of records made. The page has already said what was wrong with the data
// files, if anything, so the worker says nothing.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t intro_fill() {
  const assets::DataFiles files =
      web::dataFilesFrom(web::fetchedFromPage(assets::kFontFileName),
                         web::fetchedFromPage(assets::kWaveFileName), nullptr);
  records::Encoder encoder;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    const std::uint32_t record = encoder.next();
    const auto& encoded = encoder.encode(view);
    introPostRecord(record, encoded.data(), static_cast<int>(encoded.size()));
  });

  std::uint32_t analysed = 0;
  const auto source = present::showPictures(files);
  const auto found = present::FlashPlan::stretchesOf([&](const present::PictureVisitor& visit) {
    source([&](const present::Picture& p) {
      if (++analysed % 256 == 0) introPostAnalysed(analysed);
      return visit(p);
    });
  });
  std::vector<std::uint32_t> pairs;
  for (const auto& s : found.stretches) pairs.insert(pairs.end(), {s.first, s.end});
  introPostStretches(pairs.data(), static_cast<int>(found.stretches.size()), found.records);
  return encoder.next();
}
