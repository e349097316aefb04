// Running a show: how a host stops it from inside a wait, what a run reports, and the virtual
// clock's records.
#include "show/run.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "machine/machine.hpp"
#include "show/timeline.hpp"
#include "tests/support/show_run.hpp"

namespace {

// Stops the show by throwing `Stop` at the wait with index `stopAt` (the closing delay's wait is
// index kFinalRecord); counts the waits it saw.
template <typename Stop>
class StoppingHost final : public display::RetraceHost {
 public:
  explicit StoppingHost(std::uint32_t stopAt) : stopAt_(stopAt) {}
  void retraceStarts(const display::RetraceView& view) override {
    ++waits;
    if (view.retraceIndex == stopAt_) throw Stop{};
  }
  void closingDelayStarts(const display::RetraceView& view) override {
    ++closingDelays;
    if (view.retraceIndex == stopAt_) throw Stop{};
  }
  std::uint32_t waits = 0;
  int closingDelays = 0;

 private:
  std::uint32_t stopAt_;
};

struct Failure : std::runtime_error {
  Failure() : std::runtime_error("a host's own error") {}
};

TEST(RunShow, EndsAtOnceWhereTheHostThrowsStopShowAndDetachesTheHost) {
  const assets::DataFiles files = testing_support::repoDataFiles();
  const struct {
    std::uint32_t stopAt;
    show::ShowEnd end;
    std::uint32_t waits;
    int closingDelays;
  } cases[] = {
      {0, show::ShowEnd::stopped, 1, 0},
      {1500, show::ShowEnd::stopped, 1501, 0},
      {show::kFinalRecord - 1, show::ShowEnd::stopped, show::kShowRetraces, 0},
      // Stopped inside the closing delay: the show had reached it.
      {show::kFinalRecord, show::ShowEnd::completed, show::kShowRetraces, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("stopped at " + std::to_string(c.stopAt));
    auto m = std::make_unique<machine::Machine>();
    StoppingHost<show::StopShow> host(c.stopAt);
    EXPECT_EQ(show::runShow(*m, host, files), c.end);
    EXPECT_EQ(host.waits, c.waits);
    EXPECT_EQ(host.closingDelays, c.closingDelays);
    EXPECT_EQ(m->vga.retraceCount(), c.stopAt);  // the waits that returned
    // The machine keeps its state, and no longer reports to the host.
    m->vga.waitNextRetrace();
    EXPECT_EQ(host.waits, c.waits);
  }
}

TEST(RunShow, PassesOtherExceptionsOnAndDetachesTheHost) {
  const assets::DataFiles files = testing_support::repoDataFiles();
  auto m = std::make_unique<machine::Machine>();
  StoppingHost<Failure> host(10);
  EXPECT_THROW(show::runShow(*m, host, files), Failure);
  m->vga.waitNextRetrace();
  EXPECT_EQ(host.waits, 11U);
}

TEST(RunVirtualShow, HandsTheSinkEveryRecordInOrderTheLastOneFinal) {
  const assets::DataFiles files = testing_support::repoDataFiles();
  std::uint32_t records = 0;
  std::uint32_t finals = 0;
  const show::ShowEnd end =
      show::runVirtualShow(files, [&](const display::RetraceView& view, bool final) {
        EXPECT_EQ(view.retraceIndex, records);
        EXPECT_EQ(final, records == show::kFinalRecord);
        finals += final ? 1 : 0;
        ++records;
      });
  EXPECT_EQ(end, show::ShowEnd::completed);
  EXPECT_EQ(records, show::kShowRecords);
  EXPECT_EQ(finals, 1U);
}

TEST(RunVirtualShow, EndsWhereTheSinkThrowsStopShow) {
  const assets::DataFiles files = testing_support::repoDataFiles();
  std::uint32_t records = 0;
  const show::ShowEnd end = show::runVirtualShow(files, [&](const display::RetraceView&, bool) {
    if (++records == 100) throw show::StopShow{};
  });
  EXPECT_EQ(end, show::ShowEnd::stopped);
  EXPECT_EQ(records, 100U);
}

// The visitor's answer ends the run at once: false on record k means k + 1 records were made (the
// first, in the middle, the final one), and true throughout runs to the final record.
TEST(RunVirtualShowWhile, EndsAtTheFirstRecordTheVisitorAnswersFalseTo) {
  const assets::DataFiles files = testing_support::repoDataFiles();
  for (const std::uint32_t stopAt : {0U, 99U, show::kFinalRecord, show::kShowRecords}) {
    SCOPED_TRACE(stopAt);
    std::uint32_t records = 0;
    bool sawFinal = false;
    const show::ShowEnd end =
        show::runVirtualShowWhile(files, [&](const display::RetraceView& view, bool final) {
          EXPECT_FALSE(sawFinal) << "a record after the final one";
          EXPECT_EQ(final ? show::kFinalRecord : view.retraceIndex, records);
          sawFinal = final;
          return records++ != stopAt;
        });
    const bool whole = stopAt >= show::kFinalRecord;
    EXPECT_EQ(end, whole ? show::ShowEnd::completed : show::ShowEnd::stopped);
    EXPECT_EQ(records, whole ? show::kShowRecords : stopAt + 1);
    EXPECT_EQ(sawFinal, whole);
  }
}

}  // namespace
