// The record store as pictures for the flash plan: a stretch's records, which the window's planner
// and the page keep for a plan (storeRange), and the whole store (storePictures), one cursor
// playing on from record 0, each picture handed on with the delta the cursor decoded for it (for a
// key, its XOR with the record before).
#include "host/present/store_pictures.hpp"

#include <memory>

#include "host/present/reduced_flashing.hpp"
#include "host/records/store.hpp"

namespace present {

FlashPlan::PictureRange storeRange(const records::Store& store) {
  return [&store](std::uint32_t first, std::uint32_t end, const PictureVisitor& visit) {
    records::Cursor cursor(store);
    Palette palette{};
    for (std::uint32_t record = first; record < end && cursor.moveTo(record); ++record)
      if (!visit(recordPicture(cursor.view(), palette))) return;
  };
}

PictureSource storePictures(const records::Store& store) {
  return [&store](const PictureVisitor& visit) {
    records::Cursor cursor(store);
    Palette palette{};
    // A key comes whole: its changes from the record before are made here, from a copy of that
    // record, so that the analyser can skip what did not change there too.
    auto before = std::make_unique<records::RecordBytes>();
    auto keyDelta = std::make_unique<records::RecordBytes>();
    const std::uint32_t end = store.available();
    for (std::uint32_t k = 0; k < end; ++k) {
      const bool key = k > 0 && records::isKey(k);
      if (key) *before = cursor.bytes();
      if (!cursor.moveTo(k)) return;
      const records::RecordBytes* delta = cursor.delta();
      if (key) {
        const records::RecordBytes& now = cursor.bytes();
        for (std::size_t i = 0; i < records::kRecordBytes; ++i)
          (*keyDelta)[i] = static_cast<std::uint8_t>(now[i] ^ (*before)[i]);
        delta = keyDelta.get();
      }
      if (!visit(recordPicture(cursor.view(), palette, delta))) return;
    }
  };
}

}  // namespace present
