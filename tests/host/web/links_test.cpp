// The page's links to a moment, outside a browser: every record's link opens that record again,
// a time names the record `--from` starts at (floored to its retrace, the closing delay its final
// picture), and each malformed link is refused with a line that quotes it and says why.
#include "host/web/links.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/common/clip.hpp"
#include "show/timeline.hpp"

namespace {

TEST(PageLinks, EveryPeriodsStartTimeNamesThatPeriodAgain) {
  // The closing delay's periods too: a clip's --from may lie in it.
  for (std::uint64_t p = 0; p < host::kShowPeriods; ++p) {
    const std::string text = host::startTimeOf(p);
    const auto m = host::parseMoment(text);
    ASSERT_TRUE(m) << text;
    ASSERT_EQ(host::startPeriodOf(*m), p) << text;
  }
}

TEST(PageLinks, EveryRecordsLinkOpensThatRecord) {
  for (std::uint32_t r = 0; r <= show::kFinalRecord; ++r) {
    const std::string fragment = web::linkTo(r);
    const web::LinkReading reading = web::readLink(fragment);
    ASSERT_EQ(reading.record, r) << fragment << ": " << reading.problem;
  }
  EXPECT_EQ(web::linkTo(2500), "t=0:35.72");
  EXPECT_EQ(web::linkTo(0), "t=0:00.00");
  EXPECT_EQ(web::linkTo(show::kFinalRecord), "t=1:00.40");
}

struct Good {
  const char* fragment;
  std::uint32_t record;
};

TEST(PageLinks, ATimeNamesTheRecordFromStartsAt) {
  // 35.71 s is 2499.7 retraces in: the record up then is 2499 (a rounding reader would say 2500).
  const Good cases[] = {
      {"t=35.71", 2499},
      {"t=0:35.71", 2499},
      {"t=35.7", 2499},
      {"t=35.72", 2500},
      {"t=0", 0},
      {"t=0:00.014", 0},
      {"t=0:00.015", 1},
      {"t=.5", 35},
      {"t=60.4", 4228},
      {"t=r2493", 2493},
      {"r=2500", 2500},
      {"r=0", 0},
      {"r=4228", 4228},
      {"r=007", 7},
      {"t=1:08.08", 4228},
      {"t=1:08.089557", 4228},
      {"t=1:08.09", 4228},
      {"t=68.09", 4228},
      {"t=0%3A35.71", 2499},
      // The letters YouTube writes, read by the same parser as --from.
      {"t=35.7s", 2499},
      {"t=35.71s", 2499},
      {"t=0m35.71s", 2499},
      {"t=35.72s", 2500},
      {"t=1m0.4s", 4228},
      {"t=1m2s", 4228},
      {"t=20s", 1400},
  };
  for (const Good& c : cases) {
    const web::LinkReading reading = web::readLink(c.fragment);
    EXPECT_EQ(reading.record, c.record) << c.fragment << ": " << reading.problem;
    EXPECT_EQ(reading.problem, "") << c.fragment;
  }
}

struct Bad {
  const char* fragment;
  const char* problem;
};

TEST(PageLinks, AMalformedLinkIsRefusedWithItsReason) {
  const Bad cases[] = {
      {"t=abc",
       "The link's time \"#t=abc\" is not a moment of the show: write a time like #t=35.7, "
       "#t=0:35.71 or #t=1m2s, or a record like #r=2500."},
      {"t=-5", "The link's time \"#t=-5\" is not a moment of the show"},
      {"t=1e309", "The link's time \"#t=1e309\" is not a moment of the show"},
      {"t=", "The link's time \"#t=\" is not a moment of the show"},
      {"t=0:60", "The link's time \"#t=0:60\" is not a moment of the show"},
      {"t=35.71.2", "The link's time \"#t=35.71.2\" is not a moment of the show"},
      {"t= 5", "The link's time \"#t= 5\" is not a moment of the show"},
      {"t=0x10", "The link's time \"#t=0x10\" is not a moment of the show"},
      {"t=Infinity", "The link's time \"#t=Infinity\" is not a moment of the show"},
      {"t=1m2", "The link's time \"#t=1m2\" is not a moment of the show"},
      {"t=35.7S", "The link's time \"#t=35.7S\" is not a moment of the show"},
      {"t=1m60s", "The link's time \"#t=1m60s\" is not a moment of the show"},
      {"t=2m", "The link's time \"#t=2m\" is past the end of the show, which is 1:08.09 long."},
      {"t=1:08.1",
       "The link's time \"#t=1:08.1\" is past the end of the show, which is 1:08.09 long."},
      {"t=68.090000001", "The link's time \"#t=68.090000001\" is past the end of the show"},
      {"t=99:00",
       "The link's time \"#t=99:00\" is past the end of the show, which is 1:08.09 long."},
      {"t=r4229", "The link's time \"#t=r4229\" is past the show's final record, 4228."},
      {"r=",
       "The link's record \"#r=\" is not a record number: write a whole number from 0 to 4228, "
       "like #r=2500."},
      {"r=99999", "The link's record \"#r=99999\" is past the show's final record, 4228."},
      {"r=4229", "The link's record \"#r=4229\" is past the show's final record, 4228."},
      {"r=-1", "The link's record \"#r=-1\" is not a record number"},
      {"r=2.5", "The link's record \"#r=2.5\" is not a record number"},
      {"r=r5", "The link's record \"#r=r5\" is not a record number"},
      {"r=99999999999", "The link's record \"#r=99999999999\" is not a record number"},
      {"t=5%", "The link \"#t=5%\" has a broken %-escape"},
      {"t=5%4", "The link \"#t=5%4\" has a broken %-escape"},
      {"t=%zz", "The link \"#t=%zz\" has a broken %-escape"},
      {"x=5",
       "The link \"#x=5\" names no moment of the show: write a time like #t=35.7, "
       "#t=0:35.71 or #t=1m2s, or a record like #r=2500."},
      {"t", "The link \"#t\" names no moment of the show"},
      {"top", "The link \"#top\" names no moment of the show"},
  };
  for (const Bad& c : cases) {
    const web::LinkReading reading = web::readLink(c.fragment);
    EXPECT_FALSE(reading.record) << c.fragment;
    EXPECT_EQ(reading.problem.substr(0, std::string(c.problem).size()), c.problem) << c.fragment;
  }
}

// A moment of the closing delay is the final record with that much of the delay gone, on the
// show's one clock, and the link to it (the address while paused there) opens it again.
TEST(PageLinks, AMomentInTheClosingDelayKeepsItsTime) {
  struct Case {
    const char* fragment;
    std::uint64_t clockNs;  // 0: the record alone
  };
  const Case cases[] = {
      {"t=1:00.40", 0},  // the delay's start is the final record's own time
      {"t=60.4", 0},
      {"r=4228", 0},
      {"t=r4228", 0},
      {"t=1:03.4", 63'400'000'000},
      {"t=1m2s", 62'000'000'000},
      {"t=68.089557", 68'089'557'000},
      {"t=1:08.09", 68'089'557'000},  // the length as printed: the end
  };
  for (const Case& c : cases) {
    const web::LinkReading reading = web::readLink(c.fragment);
    EXPECT_EQ(reading.record, show::kFinalRecord) << c.fragment;
    EXPECT_EQ(reading.delayClockNs, c.clockNs) << c.fragment;
  }
  EXPECT_EQ(web::readLinkJson("t=1:03.4"), "{\"record\":4228,\"clockMs\":63400.000000}");
  EXPECT_EQ(web::readLinkJson("t=1:00.40"), "{\"record\":4228}");
  // The address while paused: the record's link before the delay, the time within it.
  EXPECT_EQ(web::linkToMoment(2500, 35'714'285'715), "t=0:35.72");
  EXPECT_EQ(web::linkToMoment(show::kFinalRecord, show::kClosingDelayStartNs), "t=1:00.40");
  EXPECT_EQ(web::linkToMoment(show::kFinalRecord, 63'404'999'999), "t=1:03.40");
  EXPECT_EQ(web::linkToMoment(show::kFinalRecord, host::kShowLengthNs), "t=1:08.09");
  for (std::uint64_t ns = show::kClosingDelayStartNs; ns <= host::kShowLengthNs; ns += 10'000'000) {
    const std::string fragment = web::linkToMoment(show::kFinalRecord, ns);
    const web::LinkReading reading = web::readLink(fragment);
    ASSERT_EQ(reading.record, show::kFinalRecord) << fragment;
    ASSERT_EQ(
        web::linkToMoment(show::kFinalRecord, reading.delayClockNs > 0 ? reading.delayClockNs : ns),
        fragment);
  }
}

TEST(PageLinks, NoFragmentIsNoLink) {
  const web::LinkReading reading = web::readLink("");
  EXPECT_FALSE(reading.record);
  EXPECT_EQ(reading.problem, "");
  EXPECT_EQ(web::readLinkJson(""), "{}");
}

TEST(PageLinks, TheAnswerForThePageIsJsonWithTheLinkEscaped) {
  EXPECT_EQ(web::readLinkJson("t=35.71"), "{\"record\":2499}");
  EXPECT_EQ(web::readLinkJson("r=\"\\\x01"),
            "{\"problem\":\"The link's record \\\"#r=\\\"\\\\\\u0001\\\" is not a record number: "
            "write a whole number from 0 to 4228, like #r=2500.\"}");
  // A long link is quoted in part.
  const std::string longer = "t=" + std::string(100, '9');
  EXPECT_NE(web::readLink(longer).problem.find("\"#t=" + std::string(38, '9') + "…\""),
            std::string::npos);
}

}  // namespace
