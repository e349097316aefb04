// The window's plan of reduced flashing, made beside the record store's fill
// (present::StoreFlashPlanner): the same plan as one made from the full store afterwards, its
// failure told, its making stopped when asked.
#include "host/present/store_flash_plan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/present/flash_analyser.hpp"
#include "host/present/reduced_flashing.hpp"
#include "host/records/encoder.hpp"
#include "host/records/store.hpp"
#include "show/timeline.hpp"
#include "tests/support/show_run.hpp"

namespace present {
namespace {

// Fills `store` from the show, handing each record to `planner` as the window's producer does,
// through `pass` (which may drop or stop records).
void fillCounting(records::Store& store, StoreFlashPlanner& planner,
                  const std::function<bool(std::uint32_t record)>& pass = {}) {
  records::fillStore(store, testing_support::repoDataFiles(), {},
                     [&](std::uint32_t record, const display::RetraceView& view,
                         const records::RecordBytes* delta) {
                       if (!pass || pass(record)) planner.add(record, view, delta);
                     });
}

TEST(StoreFlashPlanner, ThePlanMadeBesideTheFillIsThePlanOfTheFullStore) {
  records::Store store;
  StoreFlashPlanner planner(store);
  fillCounting(store, planner);
  ASSERT_TRUE(planner.ready()) << planner.counted() << " records counted";
  EXPECT_EQ(planner.counted(), show::kShowRecords);
  const std::shared_ptr<const FlashPlan> plan = planner.plan();
  ASSERT_NE(plan, nullptr);

  const std::shared_ptr<const FlashPlan> full = FlashPlan::of(storePictures(store));
  ASSERT_FALSE(full->stretches().empty());
  EXPECT_EQ(plan->records(), full->records());
  ASSERT_EQ(plan->stretches().size(), full->stretches().size());
  for (std::size_t i = 0; i < full->stretches().size(); ++i) {
    const FlashPlan::Stretch a = plan->stretches()[i];
    const FlashPlan::Stretch b = full->stretches()[i];
    EXPECT_EQ(a.first, b.first) << "stretch " << i;
    EXPECT_EQ(a.end, b.end) << "stretch " << i;
    // The reduced pictures at both ends (whose means reach past the stretch) and inside.
    for (const std::uint32_t k :
         {b.first, b.first + 1, (b.first + b.end) / 2, b.end - 2, b.end - 1}) {
      RgbPicture fromCount{};
      RgbPicture fromFull{};
      plan->reduce(k, fromCount);
      full->reduce(k, fromFull);
      EXPECT_TRUE(fromCount == fromFull) << "record " << k;
    }
  }
}

// As the count goes on, what it has settled is the whole plan's: each stretch settled is the whole
// plan's, every stretch of the whole plan that begins before the end of what is settled is there,
// and the plan of what is settled then reduces those records as the whole plan does. The title
// card's stretch is settled long before the count is over.
TEST(StoreFlashPlanner, WhatIsSettledAsTheCountGoesOnIsTheWholePlans) {
  records::Store store;
  StoreFlashPlanner planner(store);
  struct Seen {
    std::uint32_t counted = 0;
    FlashPlan::Settled settled;
  };
  std::vector<Seen> seen;
  const std::uint32_t midway = show::sceneByKey("title")->endRecord() + 3 * kFlashWindowPictures;
  std::shared_ptr<const FlashPlan> soFar;
  fillCounting(store, planner, [&](std::uint32_t record) {
    // Looked at before each record is counted, so that the planner's view after record - 1 is
    // seen (the last one is made the whole plan).
    seen.push_back({record, planner.settled()});
    if (record == midway) soFar = planner.planSoFar();
    return true;
  });
  const std::shared_ptr<const FlashPlan> whole = planner.plan();
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(soFar, nullptr);
  ASSERT_FALSE(whole->stretches().empty());
  std::uint32_t endBefore = 0;
  std::uint32_t titleSettledAt = 0;
  for (const Seen& s : seen) {
    const FlashPlan::Settled& t = s.settled;
    ASSERT_EQ(t.stretches.records, show::kShowRecords);
    ASSERT_GE(t.end, endBefore) << s.counted << " counted";
    ASSERT_LE(t.end, s.counted) << s.counted << " counted";
    endBefore = t.end;
    std::size_t expected = 0;
    for (const FlashPlan::Stretch& w : whole->stretches()) expected += w.first < t.end ? 1 : 0;
    ASSERT_EQ(t.stretches.stretches.size(), expected) << s.counted << " counted, end " << t.end;
    for (std::size_t i = 0; i < expected; ++i) {
      ASSERT_EQ(t.stretches.stretches[i].first, whole->stretches()[i].first) << s.counted;
      ASSERT_EQ(t.stretches.stretches[i].end, whole->stretches()[i].end) << s.counted;
    }
    if (titleSettledAt == 0 && expected > 0) titleSettledAt = s.counted;
  }
  EXPECT_GT(titleSettledAt, 0u);
  EXPECT_LT(titleSettledAt, midway);
  EXPECT_EQ(planner.settled().end, show::kShowRecords);

  ASSERT_EQ(soFar->stretches().size(), whole->stretches().size());
  const FlashPlan::Stretch st = whole->stretches().front();
  for (const std::uint32_t k : {st.first, (st.first + st.end) / 2, st.end - 1}) {
    RgbPicture a{};
    RgbPicture b{};
    soFar->reduce(k, a);
    whole->reduce(k, b);
    EXPECT_TRUE(a == b) << "record " << k;
  }
}

// The first records of the show, a store of their own: no flash in them, so the plan touches
// nothing, but it is made once they are all counted.
constexpr std::uint32_t kFew = 40;

TEST(StoreFlashPlanner, AFewRecordsMakeAPlanOfTheirOwn) {
  records::Store store(kFew);
  StoreFlashPlanner planner(store);
  EXPECT_FALSE(planner.ready());
  EXPECT_EQ(planner.plan(), nullptr);
  fillCounting(store, planner);
  ASSERT_TRUE(planner.ready());
  ASSERT_NE(planner.plan(), nullptr);
  EXPECT_EQ(planner.plan()->records(), kFew);
  EXPECT_TRUE(planner.plan()->stretches().empty());
}

TEST(StoreFlashPlanner, ARecordOutOfOrderEndsTheCountAndIsToldByThePlan) {
  struct Case {
    const char* what;
    std::function<bool(std::uint32_t)> pass;
    std::string told;
  };
  const Case cases[] = {
      {"a record left out", [](std::uint32_t k) { return k != 7; },
       "record 8 came where record 7 was due"},
      {"the first left out", [](std::uint32_t k) { return k != 0; },
       "record 1 came where record 0 was due"},
  };
  for (const Case& c : cases) {
    records::Store store(kFew);
    StoreFlashPlanner planner(store);
    fillCounting(store, planner, c.pass);
    EXPECT_TRUE(store.complete()) << c.what << ": the store fills on";
    ASSERT_TRUE(planner.ready()) << c.what;
    try {
      planner.plan();
      ADD_FAILURE() << c.what << ": no error told";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "the plan of reduced flashing could not be made: " + c.told)
          << c.what;
    }
  }
}

TEST(StoreFlashPlanner, CancelledItCountsNoFurtherAndIsNeverReady) {
  records::Store store(kFew);
  StoreFlashPlanner planner(store);
  fillCounting(store, planner, [&](std::uint32_t k) {
    if (k == 10) planner.cancel();
    return true;
  });
  EXPECT_EQ(planner.counted(), 10u);
  EXPECT_FALSE(planner.ready());
  EXPECT_FALSE(planner.waitUntilReady(std::chrono::milliseconds(1)));
  EXPECT_EQ(planner.plan(), nullptr);
}

}  // namespace
}  // namespace present
