// The record store as a sequence of pictures for the flash plan: one cursor playing on from
// record 0, each picture handed on with the delta the cursor decoded for it.
#include "host/present/reduced_flashing.hpp"
#include "host/records/store.hpp"

namespace present {

PictureSource storePictures(const records::Store& store) {
  return [&store](const PictureVisitor& visit) {
    records::Cursor cursor(store);
    Palette palette{};
    const std::uint32_t end = store.available();
    for (std::uint32_t k = 0; k < end; ++k) {
      if (!cursor.moveTo(k)) return;
      const display::RetraceView view = cursor.view();
      palette = paletteOf(view.dac);
      Picture p{view.picture.data(), &palette, nullptr};
      // A key's changes from the record before are not at hand: the analyser measures it whole.
      if (const records::RecordBytes* delta = cursor.delta()) {
        p.indicesXorBefore = delta->data();
        p.dacXorBefore = delta->data() + display::kPictureBytes;
      }
      if (!visit(p)) return;
    }
  };
}

}  // namespace present
