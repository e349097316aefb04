// The web host's own pieces that run outside a browser: the fetched data files and what they say
// when a file is missing or short, and the hash lines by which whole captures are compared.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "host/web/fetched_files.hpp"
#include "host/web/record_hash.hpp"

namespace {

// The text written to a temporary FILE*.
class Captured {
 public:
  // std::tmpfile opens the stream for both writing and reading, so one FILE* serves the code under
  // test and text(). The file is deleted when the destructor closes it.
  Captured() : file_(std::tmpfile()) {}
  ~Captured() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  // Switching a stream from writing to reading needs the flush or a reposition in between. The
  // rewind also makes each call return everything written so far, not just what is new.
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string s;
    // c is an int so that a byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(file_)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
  }

 private:
  std::FILE* file_;
};

struct FileCase {
  const char* what;
  int provided;  // bytes provided; -1: missing
  // How many leading table bytes must come from the file. The table's size caps it: 650 bytes
  // provided still fill only 642.
  std::size_t expectFilled;
  std::string expectWarning;
};

// The bytes 0x10, 0x11, ... as a fetched file of n bytes.
std::vector<std::uint8_t> counting(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // The value wraps at 256, so byte 240 is 0x00 again. The check on the table casts the same way
  // and wraps with it.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(0x10 + i);
  return bytes;
}

TEST(FetchedFiles, FillsWhatItHasAndWarnsOnceAboutTheRest) {
  const std::string url = "http://127.0.0.1:8000/off.sin";
  const std::string fewer = " its table takes; the rest stays zero\n";
  const std::vector<FileCase> cases = {
      {"exact", 642, 642, ""},
      {"longer than the table", 650, 642, ""},
      {"short", 3, 3,
       "intro: warning: data file \"off.sin\" at " + url + " holds 3 bytes, fewer than the 642" +
           fewer},
      {"one byte", 1, 1,
       "intro: warning: data file \"off.sin\" at " + url + " holds 1 byte, fewer than the 642" +
           fewer},
      {"empty", 0, 0,
       "intro: warning: data file \"off.sin\" at " + url + " holds 0 bytes, fewer than the 642" +
           fewer},
      {"missing", -1, 0,
       "intro: warning: data file \"off.sin\" was not found at " + url +
           " (HTTP 404); the show goes on without it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so the text compared holds that case's warnings alone.
    Captured warnings;
    // The font has its full 4096 bytes and so draws no warning: whatever is captured comes from
    // the wave file.
    const auto font = web::FetchedFile::provided("font", std::vector<std::uint8_t>(4096, 1));
    const auto wave =
        c.provided < 0
            ? web::FetchedFile::missing("was not found at " + url + " (HTTP 404)")
            : web::FetchedFile::provided(url, counting(static_cast<std::size_t>(c.provided)));
    const assets::DataFiles files = web::dataFilesFrom(font, wave, warnings.file());
    EXPECT_EQ(warnings.text(), c.expectWarning);
    // What the show's wave table receives.
    assets::MemoryFileService service(files);
    std::array<std::uint8_t, assets::kWaveBytes> table{};
    // The filler shows which bytes readInto writes. With 3 bytes provided, table[0..2] become
    // 0x10, 0x11, 0x12 and table[3] onwards must still be 0xEE, so the rest is left alone, not
    // cleared.
    table.fill(0xEE);
    service.readInto("off.sin", table);
    for (std::size_t i = 0; i < table.size(); ++i) {
      ASSERT_EQ(table[i], i < c.expectFilled ? static_cast<std::uint8_t>(0x10 + i) : 0xEE)
          << "byte " << i;
    }
  }
}

TEST(FetchedFiles, KeepsFilesApartByNameAndWarnsInTheOrderTheShowReads) {
  Captured warnings;
  // Both files are too short on purpose, so each one warns and the order of the two lines can be
  // checked, font before wave.
  const assets::DataFiles files =
      web::dataFilesFrom(web::FetchedFile::provided("a", {1, 2}),
                         web::FetchedFile::provided("b", {7, 8}), warnings.file());
  assets::MemoryFileService service(files);
  // One byte longer than the files, so the last byte keeps the zero it was initialised with.
  std::array<std::uint8_t, 3> font{}, wave{};
  service.readInto("font.fnt", font);
  service.readInto("off.sin", wave);
  EXPECT_EQ(font, (std::array<std::uint8_t, 3>{1, 2, 0}));
  EXPECT_EQ(wave, (std::array<std::uint8_t, 3>{7, 8, 0}));
  // A name that matches neither file leaves the table as it was.
  std::array<std::uint8_t, 2> other{};
  service.readInto("other.bin", other);
  EXPECT_EQ(other, (std::array<std::uint8_t, 2>{0, 0}));
  EXPECT_EQ(warnings.text(),
            "intro: warning: data file \"font.fnt\" at a holds 2 bytes, fewer than the 4096 its "
            "table takes; the rest stays zero\n"
            "intro: warning: data file \"off.sin\" at b holds 2 bytes, fewer than the 642 its "
            "table takes; the rest stays zero\n");
}

TEST(RecordHash, IsFnv1a64) {
  struct Vector {
    std::string bytes;
    std::uint64_t hash;
  };
  // Published FNV-1a test vectors. Empty input gives the offset basis itself, since no byte is
  // mixed in.
  const Vector vectors[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
  };
  for (const auto& v : vectors) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(v.bytes.data()),
                                              v.bytes.size());
    EXPECT_EQ(web::fnv1a64(bytes), v.hash) << '"' << v.bytes << '"';
  }
}

TEST(RecordHash, OneLineWithRecordPictureAndColourTableHashes) {
  Captured out;
  const std::array<std::uint8_t, 1> a{'a'};
  const std::array<std::uint8_t, 6> foobar{'f', 'o', 'o', 'b', 'a', 'r'};
  web::printRecordHash(out.file(), 4228, a, foobar);
  // An empty picture is still hashed and prints the offset basis, so the line keeps its three
  // fields. Here "a" is the colour table where above it was the picture, which shows that each
  // hash lands in its own column.
  web::printRecordHash(out.file(), 0, {}, a);
  EXPECT_EQ(out.text(),
            "4228 af63dc4c8601ec8c 85944171f73967e8\n"
            "0 cbf29ce484222325 af63dc4c8601ec8c\n");
}

}  // namespace
