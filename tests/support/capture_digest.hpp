// A capture reduced to one hash per record, so that two captures can be compared record by record
// and a difference named by its retrace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/data_files.hpp"
#include "tests/support/record_hash.hpp"

namespace testing_support {

// Collects a picture stream that arrives in pieces of any size.
class StreamDigest {
 public:
  void add(const char* data, std::size_t size);
  // One hash per complete record; a trailing partial record is counted in leftoverBytes().
  const std::vector<std::uint64_t>& records() const { return records_; }
  std::size_t leftoverBytes() const { return fill_; }

 private:
  std::vector<std::uint64_t> records_;
  std::vector<std::uint8_t> current_ = std::vector<std::uint8_t>(kRecordBytes);
  std::size_t fill_ = 0;
};

// The records of the show run in this process on the virtual clock, with the font and wave
// tables receiving exactly these bytes.
std::vector<std::uint64_t> referenceRecords(const std::vector<std::uint8_t>& font,
                                            const std::vector<std::uint8_t>& wave);

// The records of a capture file, read in pieces.
StreamDigest fileDigest(const std::string& path);

// The records of the show with the data files the program is built with, and with no data files
// at all (both tables zero); each made once.
const std::vector<std::uint64_t>& realShowRecords();
const std::vector<std::uint64_t>& emptyTableRecords();

// Empty when equal; otherwise which record differs first, or how the counts differ.
std::string firstDifference(const std::vector<std::uint64_t>& expected,
                            const std::vector<std::uint64_t>& actual);
// The same for a whole stream, which must also end on a record's end.
std::string firstDifference(const std::vector<std::uint64_t>& expected, const StreamDigest& actual);

}  // namespace testing_support
