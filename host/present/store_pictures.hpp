// The record store's records as pictures for the flash plan, for every host that reads a store:
// the window's planner (store_flash_plan.hpp) and the page (host/web/page_host.cpp) keep a plan's
// records through storeRange. The whole store from record 0, each picture with its changes from
// the one before, is storePictures (reduced_flashing.hpp), defined beside it.
#pragma once

#include "host/present/reduced_flashing.hpp"

namespace records {
class Store;
}

namespace present {

// Plays records [first, end) of `store` with one cursor for each call, as far as the store has
// them, each picture with the palette of its own colour table: the pictures a plan keeps
// (FlashPlan::of(stretches, storeRange(store))). The store must outlive the range.
FlashPlan::PictureRange storeRange(const records::Store& store);

}  // namespace present
