// The moments a user names a part of the show by (--from, --to, --at, a link's #t=): seconds,
// minutes and records read exactly, the retrace period each starts in and ends after, and the
// show's time as it is written.
#include "host/player/time_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Moment, ReadsSecondsMinutesAndRecordsExactly) {
  struct Case {
    const char* text;
    bool isRecord;
    std::uint64_t value;  // the record, or the time in nanoseconds
  };
  const Case cases[] = {
      {"35.7", false, 35'700'000'000},
      {"0:35.7", false, 35'700'000'000},
      {"1:02", false, 62'000'000'000},
      {"1:02.25", false, 62'250'000'000},
      {"0", false, 0},
      {".5", false, 500'000'000},
      {"12.", false, 12'000'000'000},
      {"0.000000001", false, 1},
      {"68.089557", false, 68'089'557'000},
      {"r2493", true, 2493},
      {"R0", true, 0},
      {"r4228", true, 4228},
      // With letters, as YouTube writes a moment.
      {"35.7s", false, 35'700'000'000},
      {"35s", false, 35'000'000'000},
      {"1m2s", false, 62'000'000'000},
      {"1m2.25s", false, 62'250'000'000},
      {"1m", false, 60'000'000'000},
      {"62s", false, 62'000'000'000},
      {"0m35.71s", false, 35'710'000'000},
      {"1h", false, 3'600'000'000'000},
      {"1h2m3s", false, 3'723'000'000'000},
      {".5s", false, 500'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto m = player::parseMoment(c.text);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->record.has_value(), c.isRecord);
    EXPECT_EQ(c.isRecord ? std::uint64_t(*m->record) : m->ns, c.value);
  }
  for (const char* bad : {"",    ".",     "abc",     "r",    "r-1",          "r2.5",    "-3",
                          "+3",  "1e3",   "35.7.1",  "35,7", "0:5",          "0:60",    "0:5.5",
                          "1:",  ":30",   "0:35.7s", " 35",  "1.0000000001", "1:02:03", "s",
                          "m",   "2s1m",  "1m1m",    "1.5m", "1m60s",        "1h60m",   "1m2",
                          "35S", "1m 2s", "m2s",     "1ms",  "35.7.1s",      "1d"}) {
    EXPECT_FALSE(player::parseMoment(bad).has_value()) << bad;
  }
}

TEST(Moment, StartsInThePeriodUpThenAndEndsAfterTheLastOneBegun) {
  struct Case {
    const char* text;
    std::uint64_t start;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"35.7", 2499, 2499},       // on a period's start
      {"35.71", 2499, 2500},      // within period 2499
      {"r2493", 2493, 2493},      // record N is period N
      {"0", 0, 0},                //
      {"60.4", 4228, 4228},       // the final record, where the closing delay begins
      {"68.0857", 4765, 4766},    // within the last period at 70 a second
      {"68.089557", 4766, 4766},  // the very end of the closing delay: the end of the show
      {"68.09", 4766, 4767},      // past the end (the options refuse it)
      {"35.71s", 2499, 2500},     // the letters change nothing
      {"1m0.4s", 4228, 4228},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto m = player::parseMoment(c.text);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(player::startPeriodOf(*m), c.start);
    EXPECT_EQ(player::endPeriodOf(*m), c.end);
  }
  EXPECT_EQ(player::kShowPeriods, 4766U);
  EXPECT_EQ(player::formatTime(player::kShowLengthNs), "1:08.09");
  EXPECT_EQ(player::formatTime(5'714'285'714), "0:05.71");
  EXPECT_EQ(player::formatTime(0), "0:00.00");
}

}  // namespace
