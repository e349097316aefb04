// The record store's records as pictures for the flash plan, for every host that reads a store:
// the window's planner (store_flash_plan.hpp) and the page (host/web/page_host.cpp) keep a plan's
// records through storeRange, and they and the page's worker (host/web/worker_host.cpp) count each
// record made as recordPicture makes it. The whole store from record 0, each picture with its
// changes from the one before, is storePictures (reduced_flashing.hpp), defined beside it.
#pragma once

#include "display/vga.hpp"
#include "host/present/colours.hpp"
#include "host/present/picture.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/records/store.hpp"

namespace present {

// The picture of a record as the flash analyser and a plan take it: its indices, with `palette`
// made here from its colour table, and, where `delta` (the record XORed with the one before) is
// given, its changes from the one before, which the analyser uses to skip what did not change.
// `palette`, `delta` and the view's bytes must outlive the picture.
inline Picture recordPicture(const display::RetraceView& view, Palette& palette,
                             const records::RecordBytes* delta = nullptr) {
  palette = paletteOf(view.dac);
  Picture picture{view.picture.data(), &palette, nullptr};
  if (delta != nullptr) {
    picture.indicesXorBefore = delta->data();
    picture.dacXorBefore = delta->data() + display::kPictureBytes;
  }
  return picture;
}

// Plays records [first, end) of `store` with one cursor for each call, as far as the store has
// them, each picture with the palette of its own colour table: the pictures a plan keeps
// (FlashPlan::of(stretches, storeRange(store))). The store must outlive the range.
FlashPlan::PictureRange storeRange(const records::Store& store);

}  // namespace present
