// The page's producer: the show on the virtual clock in a Web Worker (web/worker.js), each record
// encoded for the record store (records::Encoder: a key or a delta, compressed) and posted to the
// page as it is made, its bytes transferred rather than copied. The page's WebAssembly keeps the
// store (host/web/page_host.cpp). The run never waits, so it needs no Asyncify: it goes from the
// first record to the final one in one call, and the page receives the records meanwhile.
//
// Each record is also counted for the plan of reduced flashing as it is made (the flash analyser,
// the costly half of the plan, present::FlashCount), with its delta from the record before, which
// lets the analyser skip what did not change; the stretches settled so far are posted as the count
// goes on, so that the page can switch to reduced flashing long before the count is whole (it keeps
// the stretches' records from its store).
//
// The worker script provides `Module.introFiles` (the data files the page fetched) and calls
// `intro_fill()` once.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "display/vga.hpp"
#include "host/present/colours.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/present/store_pictures.hpp"
#include "host/records/encoder.hpp"
#include "host/web/fetched_files.hpp"
#include "host/web/page_files.hpp"
#include "show/run.hpp"
#include "show/timeline.hpp"

// clang-format off
EM_JS(void, introPostRecord, (std::uint32_t record, const std::uint8_t* bytes, int length), {
  const copy = HEAPU8.slice(bytes, bytes + length);
  postMessage({ record, bytes: copy.buffer }, [copy.buffer]);
});
// The stretches settled so far as [first, end] pairs, every record before `settledEnd` settled, of
// a sequence of `records` records (settledEnd === records once the count is whole).
EM_JS(void, introPostStretches, (const std::uint32_t* pairs, int count, std::uint32_t settledEnd,
                                 std::uint32_t records), {
  const stretches = Array.from(HEAPU32.subarray(pairs >> 2, (pairs >> 2) + 2 * count));
  postMessage({ stretches, settledEnd, records });
});
// clang-format on

namespace {

// How often the count's settled stretches are looked at, in records counted.
constexpr std::uint32_t kSettledEvery = 32;

void postSettled(const present::FlashPlan::Settled& settled) {
  std::vector<std::uint32_t> pairs;
  for (const auto& s : settled.stretches.stretches) pairs.insert(pairs.end(), {s.first, s.end});
  introPostStretches(pairs.data(), static_cast<int>(settled.stretches.stretches.size()),
                     settled.end, settled.stretches.records);
}

}  // namespace

// Returns the number of records made. The page has already said what was wrong with the data
// files, if anything, so the worker says nothing.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t intro_fill() {
  const assets::DataFiles files =
      web::dataFilesFrom(web::fetchedFromPage(assets::kFontFileName),
                         web::fetchedFromPage(assets::kWaveFileName), nullptr);
  records::Encoder encoder;
  present::FlashCount count(show::kShowRecords);
  present::Palette palette{};
  std::uint32_t postedEnd = 0;
  show::runVirtualShow(files, [&](const display::RetraceView& view, bool) {
    const std::uint32_t record = encoder.next();
    const auto& encoded = encoder.encode(view);
    introPostRecord(record, encoded.data(), static_cast<int>(encoded.size()));
    count.add(present::recordPicture(view, palette, encoder.delta()));
    if (count.counted() % kSettledEvery != 0) return;
    const present::FlashPlan::Settled settled = count.settled();
    if (settled.end > postedEnd) {
      postSettled(settled);
      postedEnd = settled.end;
    }
  });
  // The whole count: every stretch, every record settled.
  postSettled(count.whole());
  return encoder.next();
}
